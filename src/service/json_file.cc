/*
 * Reads JSON files in either of two encodings and writes them by whole replacement. A read loads
 * the bytes once, tries them as UTF-8, and falls back to decoding the same bytes as GBK.
 */
#include "service/json_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "common/failure.h"
#include "common/text.h"
#include "net/http.h"
#include "service/disk_files.h"

namespace service {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw common::system_failure(path, errno);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw common::system_failure(path, errno);
  return bytes;
}

}  // namespace

common::Json read_json_utf8_or_gbk(const std::filesystem::path& path) {
  std::string bytes = file_bytes(path);
  common::Json document;
  // Text that comes back unchanged from valid_utf8 had nothing to correct. Valid UTF-8 that does
  // not parse as JSON also goes on to the GBK attempt.
  if (common::valid_utf8(bytes) == bytes && common::try_parse_json(bytes, document)) {
    return document;
  }
  // The decoder marks every byte it cannot read with U+FFFD.
  std::string text = net::decode_to_utf8(bytes, "gbk");
  // Refused before parsing, since U+FFFD is legal inside a JSON string and damaged text would
  // otherwise end up in the settings unnoticed.
  if (common::contains(text, kReplacement)) {
    throw common::Failure(common::FailureKind::kForm,
                          "文件 '" + path.string() + "' 既不是UTF-8也不是GBK编码的文本");
  }
  return common::parse_json(text);
}

void write_json_file(const std::filesystem::path& path, const common::Json& value) {
  disk_files().replace_file(path.string(), common::dump_json_indented(value));
}

}  // namespace service
