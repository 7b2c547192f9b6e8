#pragma once

#include <string>

#include "state/run_state.h"

namespace state {

/// The state file of a configuration when `state_file` is not set: beside
/// the configuration file, its name with ".state.json" in place of a final
/// ".json" (config.json → config.state.json).
std::string default_state_path(const std::string& config_path);

/// The state as the file at `path` holds it; an empty state when there is no
/// file yet. A file that cannot be read as a state is renamed to
/// `path` + ".corrupt" (WARNING) and the run starts from an empty state.
RunState load_state_file(const std::string& path);

}  // namespace state
