#pragma once

#include "common/clock.h"
#include "common/json.h"

namespace run {

/// The random pause after a task or a posted record: drawn between
/// `min_request_delay` (0.5 when missing) and `max_request_delay` (2.0),
/// taken as the document holds them, in either order. Throws common::Failure
/// when a bound is not a number and std::invalid_argument for a negative draw.
void request_pause(const common::Json& config, common::Clock& clock);

}  // namespace run
