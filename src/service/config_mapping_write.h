#pragma once

#include <filesystem>

#include "common/json.h"

namespace service {

/// Puts `mapping` as the `category_mapping` of the configuration file at
/// `path`, whose document as read is `document`: every other member keeps
/// its value and its place (a new `category_mapping` comes last). The file
/// as it was is copied to `path` + ".bak" first, then replaced all at once.
/// Throws common::Failure when either cannot be written.
void write_category_mapping(const std::filesystem::path& path, common::Json document,
                            const common::Json& mapping);

}  // namespace service
