#pragma once

#include <filesystem>
#include <string>

#include "common/failure.h"
#include "net/http.h"

namespace service {

/// Streams the package at `url` into the new file `path`, piece by piece as
/// it arrives (10 s to connect, at most 300 s without data), never holding
/// it whole. Throws common::Failure: of kind kDownload when the package could
/// not be fetched (no connection, a time-out, a status of 400 or above, a
/// transfer broken off), kSystem when the file cannot be written.
void download_package(net::HttpSession& session, const std::string& url,
                      const std::filesystem::path& path);

/// Fetches the publisher's minisign signature of the package at
/// `package_url`, published beside it as `package_url` + ".minisig".
/// Throws common::Failure when there is none or it is implausibly large.
std::string fetch_package_signature(net::HttpSession& session, const std::string& package_url);

}  // namespace service
