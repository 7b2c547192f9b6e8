/*
 * Turns the demo site's command line into an Options value, starting from that struct's defaults
 * and overwriting a field for each option given. The loop in parse_options takes the options that
 * stand alone first, then refuses unknown names, then reads the next argument as the value, so the
 * branches below it can rely on having one. Numbers go through read_number, which checks form and
 * range together. The first mistake ends the parse with a message in `error`; an option given
 * twice keeps its last value.
 */
#include "options.h"

#include <charconv>
#include <string_view>

namespace demo {

// main tells --help from a mistake by comparing `error` with this whole text, so help must pass it
// on unchanged and a mistake must put something in front of it.
const char* const kUsage =
    "usage: demo-site [--port N] [--pass TEXT] [--data-replies] [--data DIR]\n"
    "                 [--generate N] [--record-posts FILE] [--post-delay MS]\n"
    "                 [--page-delay MS] [--utf8-table] [--record-requests FILE]\n"
    "                 [--stall-posts MS]\n"
    "  --port N        port on 127.0.0.1 (0: any free port; default 8080)\n"
    "  --pass TEXT     receive password (default demo-receive-pass-2024)\n"
    "  --data-replies  answer posts with {\"data\": {total, insert, update}} counts\n"
    "  --data DIR      sample data folder (default: the bundled one)\n"
    "  --generate N    add the feed \"load\": N records (20 a page) made from those of site-a\n"
    "  --record-posts FILE  write every posted body to FILE, one a line\n"
    "  --record-requests FILE  write every request to FILE as \"METHOD target\", one a line\n"
    "  --post-delay MS answer each post after MS milliseconds, as a site whose PHP and\n"
    "                  database take that long\n"
    "  --page-delay MS answer each feed page after MS milliseconds, as a resource site\n"
    "                  across the internet\n"
    "  --utf8-table    store like a MySQL table created as utf8: a record holding a\n"
    "                  4-byte character (most emoji) is refused and the post answered\n"
    "                  with an empty body\n"
    "  --stall-posts MS  hold every post that comes within MS milliseconds of the first,\n"
    "                  then answer them together, as a site whose PHP workers stopped:\n"
    "                  each looks its record up before any stores, so two copies of one\n"
    "                  record held together are both inserted\n";

namespace {

// A whole decimal number in [low, high].
template <class Number>
bool read_number(const std::string& text, Number low, Number high, Number& out) {
  // from_chars skips no blanks and takes no plus sign. It stops at the first character that does
  // not fit, so "80x" reads as 80 with `end` on the x and is refused; an empty text or a number
  // too big for the type comes back as an error in `rc`.
  Number value{};
  auto [end, rc] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (rc != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  // Written on success only, so a refused text leaves the caller's default alone.
  out = value;
  return true;
}

}  // namespace

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      error = kUsage;
      return std::nullopt;
    }
    if (arg == "--data-replies") {
      options.data_replies = true;
      continue;
    }
    if (arg == "--utf8-table") {
      options.utf8_table = true;
      continue;
    }
    if (arg != "--port" && arg != "--pass" && arg != "--data" && arg != "--generate" &&
        arg != "--record-posts" && arg != "--post-delay" && arg != "--page-delay" &&
        arg != "--record-requests" && arg != "--stall-posts") {
      error = "unknown option: " + std::string(arg) + "\n" + kUsage;
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = std::string(arg) + " needs a value\n" + kUsage;
      return std::nullopt;
    }
    // Moving `i` on keeps the value from being read as an option. It is taken whatever it looks
    // like: `--pass --help` sets the password to "--help".
    std::string text = argv[++i];
    if (arg == "--pass") {
      options.pass = text;
    } else if (arg == "--data") {
      options.data_dir = text;
    } else if (arg == "--record-posts") {
      options.record_posts = text;
    } else if (arg == "--record-requests") {
      options.record_requests = text;
    } else if (arg == "--port" && !read_number(text, 0, 65535, options.port)) {
      // A good port never gets here: read_number has stored it inside the condition, which is then
      // false, and no later branch has that name.
      error = "bad port: " + text + "\n";
      return std::nullopt;
    } else if (arg == "--post-delay" && !read_number(text, 0, 60000, options.post_delay_ms)) {
      error = "bad delay: " + text + "\n";
      return std::nullopt;
    } else if (arg == "--page-delay" && !read_number(text, 0, 60000, options.page_delay_ms)) {
      error = "bad delay: " + text + "\n";
      return std::nullopt;
    } else if (arg == "--stall-posts" && !read_number(text, 1, 600000, options.stall_posts_ms)) {
      error = "bad stall: " + text + "\n";
      return std::nullopt;
    } else if (arg == "--generate" &&
               !read_number<std::size_t>(text, 1, kMostGenerated, options.generate)) {
      // The number type is spelled out in the call because the bounds, an int and a std::size_t,
      // would otherwise deduce two different types.
      error = "bad record count: " + text + "\n";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace demo
