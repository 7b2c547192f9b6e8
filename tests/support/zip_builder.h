#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_modes.h"

namespace service_testing {

/// One member of a ZIP archive made for a test.
struct ZipMember {
  std::string name;
  std::string content;
  /// Unix mode stored in the external attributes (type and permission
  /// bits); none: the archive records no Unix attributes for the member.
  std::optional<std::uint32_t> unix_mode = S_IFREG | 0644;
  time_t mtime = 1'600'000'000;
  bool compressed = true;
};

inline ZipMember zip_dir(const std::string& name) { return {name, "", S_IFDIR | 0755}; }

/// The bytes of a ZIP archive holding `members` in this order, written by
/// libzip as any packer would (names are stored as given, even unsafe ones).
inline std::string make_zip(const std::vector<ZipMember>& members) {
  testing_support::TempDir scratch;
  const std::string path = (scratch / "package.zip").string();
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& member : members) {
    zip_int64_t index = -1;
    if (!member.name.empty() && member.name.back() == '/') {
      index = zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source =
          zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
      index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0 && !member.compressed) {
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
      }
    }
    if (index < 0) throw std::runtime_error("cannot add " + member.name);
    auto entry = static_cast<zip_uint64_t>(index);
    if (member.unix_mode) {
      zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, *member.unix_mode << 16);
    } else {
      zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_DOS, 0);
    }
    zip_file_set_mtime(archive, entry, member.mtime, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  return read_file(path);
}

}  // namespace service_testing
