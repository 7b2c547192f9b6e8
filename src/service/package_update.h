#pragma once

#include <filesystem>
#include <string>

#include "net/http.h"

namespace service {

/// Where an update package comes from and where it goes.
struct Deployment {
  net::HttpSession* session = nullptr;
  /// The publisher's minisign public key ("RW..."); empty: none configured.
  std::string public_key;
  /// The directory holding the program's own executable.
  std::filesystem::path program_dir;
  /// Where the private working directory is made; empty: the system's.
  std::filesystem::path temp_parent;
};

/// Downloads the package at `url` into a private working directory,
/// verifies the publisher's signature before anything is unpacked, unpacks
/// it, merges its configuration, copies it over the program directory and
/// removes the working directory. Every step and failure is logged; true
/// when the package was deployed. Never throws.
bool download_and_update(const Deployment& deployment, const std::string& url);

}  // namespace service
