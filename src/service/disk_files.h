#pragma once

#include "common/files.h"

namespace service {

/// The real files: each replacement written under a temporary name and
/// renamed over its target. A replaced file keeps its mode; a new one gets
/// the process's umask, as a file made with open(2) does.
class DiskFiles : public common::Files {
 public:
  void replace_file(const std::string& path, std::string_view text) override;
};

/// The process's shared real files.
common::Files& disk_files();

}  // namespace service
