#include "service/json_file.h"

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
  if (!file) throw common::Failure("cannot open '" + path.string() + "'");
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw common::Failure("cannot read '" + path.string() + "'");
  return bytes;
}

common::Json parse_or_throw(const std::string& text) {
  try {
    return common::parse_json(text);
  } catch (const common::Json::parse_error& error) {
    throw common::Failure(error.what());
  }
}

}  // namespace

common::Json read_json_utf8_or_gbk(const std::filesystem::path& path) {
  std::string bytes = file_bytes(path);
  common::Json document;
  if (common::valid_utf8(bytes) == bytes && common::try_parse_json(bytes, document)) {
    return document;
  }
  // The decoder marks every byte it cannot read with U+FFFD.
  std::string text = net::decode_to_utf8(bytes, "gbk");
  if (common::contains(text, kReplacement)) {
    throw common::Failure("'gbk' codec can't decode the file '" + path.string() + "'");
  }
  return parse_or_throw(text);
}

void write_json_file(const std::filesystem::path& path, const common::Json& value) {
  disk_files().replace_file(path.string(), common::dump_json_indented(value));
}

}  // namespace service
