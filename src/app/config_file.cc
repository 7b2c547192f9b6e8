#include "app/config_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/failure.h"
#include "common/text.h"

namespace app {

namespace {

constexpr std::size_t kMaxDepth = 1000;

std::size_t nesting_depth(const common::Json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const common::Json*, std::size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [value, depth] = stack.back();
    stack.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth);
    for (const auto& child : *value) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

common::Json read_config_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
    throw ConfigMissing("No such file or directory: '" + path + "'");
  }
  if (S_ISDIR(info.st_mode)) throw common::Failure("Is a directory: '" + path + "'");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw common::Failure(std::string(std::strerror(errno)) + ": '" + path + "'");
  std::ostringstream buffer;
  buffer << file.rdbuf();
  std::string text = buffer.str();
  if (common::valid_utf8(text) != text) {
    throw common::Failure("'utf-8' codec can't decode the configuration file '" + path + "'");
  }
  common::Json document;
  try {
    document = common::parse_json(text);
  } catch (const common::Json::parse_error& error) {
    throw ConfigSyntax(error.what());
  }
  if (nesting_depth(document) > kMaxDepth) {
    throw common::Failure("maximum recursion depth exceeded while decoding a JSON document");
  }
  return document;
}

}  // namespace app
