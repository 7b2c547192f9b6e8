#pragma once

#include <httplib.h>

#include <string>

namespace demo {

/// A post's whole body, read here rather than by the server's form parser,
/// which refuses forms above 8 KB (a long play list or article is more).
inline std::string read_post_body(const httplib::ContentReader& read) {
  std::string body;
  read([&body](const char* data, std::size_t size) {
    body.append(data, size);
    return true;
  });
  return body;
}

}  // namespace demo
