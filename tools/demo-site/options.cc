#include "options.h"

#include <charconv>
#include <string_view>

namespace demo {

const char* const kUsage =
    "usage: demo-site [--port N] [--pass TEXT] [--data-replies] [--data DIR]\n"
    "  --port N        port on 127.0.0.1 (0: any free port; default 8080)\n"
    "  --pass TEXT     receive password (default demo-receive-pass-2024)\n"
    "  --data-replies  answer posts with {\"data\": {total, insert, update}} counts\n"
    "  --data DIR      sample data folder (default: the bundled one)\n";

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      error = kUsage;
      return std::nullopt;
    } else if (arg == "--data-replies") {
      options.data_replies = true;
    } else if (arg == "--port" || arg == "--pass" || arg == "--data") {
      auto text = value();
      if (!text) {
        error = std::string(arg) + " needs a value\n" + kUsage;
        return std::nullopt;
      }
      if (arg == "--pass") {
        options.pass = *text;
      } else if (arg == "--data") {
        options.data_dir = *text;
      } else {
        auto [end, rc] = std::from_chars(text->data(), text->data() + text->size(), options.port);
        if (rc != std::errc() || end != text->data() + text->size() || options.port < 0 ||
            options.port > 65535) {
          error = "bad port: " + *text + "\n";
          return std::nullopt;
        }
      }
    } else {
      error = "unknown option: " + std::string(arg) + "\n" + kUsage;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace demo
