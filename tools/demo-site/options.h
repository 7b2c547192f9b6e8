#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace demo {

struct Options {
  int port = 8080;
  std::string pass = "demo-receive-pass-2024";
  bool data_replies = false;
  std::string data_dir = DEMO_SITE_DATA_DIR;
  std::size_t generate = 0;  // records of the generated feed "load"; 0: none
  std::string record_posts;  // file that receives every posted body; empty: none
  int post_delay_ms = 0;     // time taken before answering a post
  int page_delay_ms = 0;     // time taken before answering a feed page
  int stall_posts_ms = 0;    // posts held from the first one on, then answered together; 0: none
  bool utf8_table = false;   // refuse records holding 4-byte characters, as a `utf8` table does
  /// File that receives every request as "METHOD target"; empty: none.
  std::string record_requests;
};

/// Reads the command line; nullopt (after writing `error`) when it is not
/// accepted, and also for --help (with the usage in `error`).
std::optional<Options> parse_options(int argc, char** argv, std::string& error);

extern const char* const kUsage;

/// The most records --generate accepts.
inline constexpr std::size_t kMostGenerated = 10000000;

}  // namespace demo
