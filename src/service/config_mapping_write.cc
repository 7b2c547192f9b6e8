#include "service/config_mapping_write.h"

#include <system_error>

#include "common/failure.h"
#include "service/json_file.h"

namespace service {

void write_category_mapping(const std::filesystem::path& path, common::Json document,
                            const common::Json& mapping) {
  std::filesystem::path backup = path;
  backup += ".bak";
  std::error_code error;
  std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error) {
    throw common::Failure("cannot keep a copy as '" + backup.string() + "': " + error.message());
  }
  document["category_mapping"] = mapping;
  write_json_file(path, document);
}

}  // namespace service
