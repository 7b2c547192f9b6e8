#pragma once

#include <string>

namespace service {

/// Endpoints of the maker's services and the publisher's minisign public key,
/// fixed when the program is built.
std::string default_update_url();
std::string default_ad_url();
std::string default_update_pubkey();

/// Length of one second of the notice countdown: 1, except in the test build
/// of the program, which shows the same countdown in a fraction of the time.
double countdown_tick_seconds();

/// The package's layout: where its configurations lie, and the folder that
/// holds the state of each (empty in a build from source).
std::string package_configuration_folder();
std::string package_state_root();

/// The program's version (the project version of the build), shown by -v and
/// compared by the version check.
std::string current_version();

}  // namespace service
