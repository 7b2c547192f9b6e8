/*
 * Turns proxy lists into separate entries. read_proxy_file loads a file whole and refuses it
 * unless all of it is valid UTF-8; proxy_lines cuts a text into trimmed lines and drops blanks and
 * comments. proxy_lines does no encoding check of its own, so a text from elsewhere is split as it
 * is.
 */
#include "source/proxy_lines.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/failure.h"
#include "common/text.h"

namespace source {

namespace {

std::size_t line_end(std::string_view text, std::size_t from, LineEnds ends) {
  return ends == LineEnds::kAny ? text.find_first_of("\r\n", from) : text.find('\n', from);
}

// Position of the first byte that is not part of valid UTF-8, or npos.
std::size_t invalid_utf8_at(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xC3 begins with the bits 110 and opens 2 bytes,
    // while a stray continuation byte such as 0x80 fits no pattern and gets 0.
    std::size_t length = byte < 0x80           ? 1
                         : (byte >> 5) == 0x6  ? 2
                         : (byte >> 4) == 0xE  ? 3
                         : (byte >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || i + length > text.size()) return i;
    // The shifted mask keeps the lead byte's payload bits: 0xC3 0xA9 gives 3, then (3 << 6) |
    // 0x29, which is 0xE9.
    std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code each length may carry, which refuses overlong forms: 0xC0 0x80 decodes to
    // 0, below 0x80.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void fail_with(int error, const std::string& path) {
  throw common::system_failure(path, error);
}

}  // namespace

std::vector<std::string> proxy_lines(std::string_view text, LineEnds ends) {
  std::vector<std::string> proxies;
  std::size_t position = 0;
  while (position <= text.size()) {
    std::size_t end = line_end(text, position, ends);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = common::trim_view(text.substr(position, end - position));
    if (!line.empty() && line.front() != '#') proxies.emplace_back(line);
    // After a final line break the loop runs once more on an empty line, which is skipped, and
    // stops here.
    if (end == text.size()) break;
    bool crlf = ends == LineEnds::kAny && text[end] == '\r' && end + 1 < text.size() &&
                text[end + 1] == '\n';
    position = end + (crlf ? 2 : 1);
  }
  return proxies;
}

std::string read_proxy_file(const std::string& path) {
  std::error_code ignored;
  // On POSIX systems opening a directory for reading can succeed and fail only at the first read,
  // so it is refused beforehand.
  if (std::filesystem::is_directory(path, ignored)) fail_with(EISDIR, path);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) fail_with(errno, path);
  std::string content;
  char buffer[8192];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    content.append(buffer, count);
  // fread returns 0 at the end and on an error alike; without this test a partly read file would
  // pass as whole.
  if (std::ferror(file.get())) fail_with(errno, path);

  std::size_t bad = invalid_utf8_at(content);
  if (bad != std::string_view::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(content[bad]));
    throw common::Failure(common::FailureKind::kForm,
                          "代理文件 '" + path + "' 不是UTF-8编码的文本(第 " + std::to_string(bad) +
                              " 个字节 " + byte + ")");
  }
  return content;
}

}  // namespace source
