#pragma once

#include <string>

#include "common/json.h"

namespace testing_support {

/// The configuration of a whole run in a test: the receive API at
/// `maccms_url` with `api_key`, the `sources`, and none of the maker's
/// services (no update check, no ad). A test adds the keys it is about.
inline common::Json run_config(const std::string& maccms_url, const std::string& api_key,
                               common::Json sources) {
  return {{"maccms_url", maccms_url},
          {"api_key", api_key},
          {"collect_urls", std::move(sources)},
          {"check_update", false},
          {"show_ad", false}};
}

}  // namespace testing_support
