#include <iconv.h>

#include <cerrno>

#include "common/text.h"
#include "net/charset.h"

namespace net {

namespace {

bool is_utf8_name(const std::string& name) {
  return name.empty() || name == "utf-8" || name == "utf8";
}

}  // namespace

bool already_utf8(std::string_view bytes, std::string_view charset) {
  return is_utf8_name(common::to_lower(common::trim(charset))) && common::is_valid_utf8(bytes);
}

std::string decode_to_utf8(std::string_view bytes, std::string_view charset) {
  std::string name = common::to_lower(common::trim(charset));
  if (is_utf8_name(name)) return common::valid_utf8(bytes);
  // GB2312 and GBK feeds often hold GB18030 characters; its superset decodes them all.
  if (name == "gb2312" || name == "gbk" || name == "x-gbk" || name == "gb_2312-80") {
    name = "gb18030";
  }
  if (name == "big5") name = "big5-hkscs";
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return common::valid_utf8(bytes);

  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  char buffer[8192];
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, sizeof buffer - dst_left);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or a truncated sequence at the end: replace one byte and go on.
      out += "\xEF\xBF\xBD";
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace net
