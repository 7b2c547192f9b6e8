#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cms/item_form.h"
#include "site_decoding.h"
#include "support/files.h"

// Captures of a live MacCMS v10 site and a model of how it reads a post.
namespace maccms_fixtures {

using testing_support::read_fixture;

/// A capture of the other kinds (articles, manga, actors, roles): the whole
/// text of `name` in maccms-v10-kinds.
inline std::string read_kind_fixture(const std::string& name) {
  return testing_support::read_file(std::string(COLLECTOR_SOURCE_DIR) +
                                    "/tests/fixtures/maccms-v10-kinds/" + name);
}

/// The fields of a captured post, one field=value a line.
inline cms::Form form_lines(const std::string& text) {
  cms::Form form;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto equals = line.find('=');
    form.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return form;
}

/// The fields of a captured post (`name`.request).
inline cms::Form request_fields(const std::string& name) {
  return form_lines(read_fixture(name + ".request"));
}

/// The fields of a captured post of another kind (`name`.request).
inline cms::Form kind_request_fields(const std::string& name) {
  return form_lines(read_kind_fixture(name + ".request"));
}

/// A form body as the site's PHP reads it: split at "&" and "=", each part
/// URL-decoded.
inline cms::Form decode_body(std::string_view body) {
  cms::Form form;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view pair = body.substr(start, end - start);
    std::size_t equals = pair.find('=');
    form.emplace_back(demo::php_urldecode(pair.substr(0, equals)),
                      demo::php_urldecode(pair.substr(equals + 1)));
    start = end + 1;
  }
  return form;
}

/// A MacCMS v10 site decodes every value a second time after the form decoding.
inline cms::Form as_stored(cms::Form form) {
  for (auto& field : form) field.second = demo::php_urldecode(field.second);
  return form;
}

}  // namespace maccms_fixtures
