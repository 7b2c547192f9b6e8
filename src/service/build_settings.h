#pragma once

#include <string>

namespace service {

/// Endpoints of the maker's services and the publisher's minisign public key,
/// fixed when the program is built.
std::string default_update_url();
std::string default_ad_url();
std::string default_update_pubkey();

}  // namespace service
