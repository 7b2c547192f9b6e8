/*
 * Backs up a configuration file and then rewrites it with a new category mapping; a failed backup
 * stops it before the original is touched.
 */
#include "service/config_mapping_write.h"

#include <system_error>

#include "common/failure.h"
#include "service/json_file.h"

namespace service {

void write_category_mapping(const std::filesystem::path& path, common::Json document,
                            const common::Json& mapping) {
  std::filesystem::path backup = path;
  backup += ".bak";
  // With an error_code the copy reports its failure here instead of throwing filesystem_error, so
  // it can be rethrown as common::Failure.
  std::error_code error;
  std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error) {
    throw common::Failure(common::FailureKind::kSystem, "无法保留备份 '" + backup.string() + "': " +
                                                            common::system_reason(error.value()));
  }
  document["category_mapping"] = mapping;
  write_json_file(path, document);
}

}  // namespace service
