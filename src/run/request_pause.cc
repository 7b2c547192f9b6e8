/*
 * Pauses for a random time between two configured bounds. Both are looked up and checked again on
 * each call, so a bad bound shows up at the pause itself, before random_delay is reached.
 */
#include "run/request_pause.h"

#include <string>

#include "common/failure.h"
#include "common/random.h"
#include "common/values.h"

namespace run {

namespace {

// Only numbers serve as bounds; a text such as "0.5" is not converted.
double pause_bound(const common::Json& config, const char* key, double fallback) {
  common::Json value = common::member_or(config, key, common::Json(fallback));
  if (!common::is_number_like(value)) {
    throw common::Failure(std::string("'") + key + "' must be a number of seconds, not " +
                          common::repr_form(value));
  }
  return common::number_value(value);
}

}  // namespace

void request_pause(const common::Json& config, common::Clock& clock) {
  double low = pause_bound(config, "min_request_delay", 0.5);
  double high = pause_bound(config, "max_request_delay", 2.0);
  // The bounds are passed on without being ordered or checked for sign here.
  common::random_delay(clock, low, high);
}

}  // namespace run
