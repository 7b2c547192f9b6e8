#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/test_server.h"

namespace feed_fixture {

/// The bytes of a captured file of the MacCMS fixtures.
inline std::string read(const std::string& name) { return testing_support::read_fixture(name); }

/// A captured feed reply (`provide_*`): its body with its own Content-Type.
inline testing_support::Reply reply(const std::string& stem) {
  testing_support::Reply captured;
  captured.body = read(stem + ".body");
  std::istringstream head(read(stem + ".headers"));
  for (std::string line; std::getline(head, line);) {
    if (line.rfind("Content-Type:", 0) == 0) {
      std::string value = line.substr(13);
      if (!value.empty() && value.back() == '\r') value.pop_back();
      captured.content_type = value;
    }
  }
  return captured;
}

}  // namespace feed_fixture
