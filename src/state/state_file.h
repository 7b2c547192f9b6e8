#pragma once

#include <optional>
#include <string>

#include "state/run_state.h"

namespace state {

/// Where an installed package keeps state: its configurations lie in
/// `configurations`, and the state of configuration NAME in
/// `state_root`/NAME/, the one folder its service may write. An empty
/// `state_root`: the program has no such layout.
struct PackageFolders {
  std::string configurations;
  std::string state_root;
};

/// The state file of a configuration when `state_file` is not set: beside
/// the configuration file, its name with ".state.json" in place of a final
/// ".json" (config.json → config.state.json); for a configuration in the
/// package's configuration folder, the same name in its state folder
/// (/etc/maccms-collector/site.json → /var/lib/maccms-collector/site/
/// site.state.json), so that the timer's run and a run by hand share it.
std::string default_state_path(const std::string& config_path, const PackageFolders& package = {});

/// The state file of a run: `state_file` as configured (empty: none), else
/// the default of the configuration at `config_path` (none without a
/// configuration file).
std::string state_path_for(const std::optional<std::string>& state_file,
                           const std::string& config_path, const PackageFolders& package = {});

/// The state as the file at `path` holds it; an empty state when there is no
/// file yet. A file that cannot be read as a state is renamed to
/// `path` + ".corrupt" (WARNING) and the run starts from an empty state.
RunState load_state_file(const std::string& path);

}  // namespace state
