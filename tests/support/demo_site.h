#pragma once

#include <httplib.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace testing_support {

/// The bundled demo site, started on a free port of 127.0.0.1 for one test:
/// feeds of several pages, an XML feed, and a receive API that behaves like
/// MacCMS v10.
class DemoSite {
 public:
  explicit DemoSite(std::vector<std::string> arguments = {})
      : program_(std::string(COLLECTOR_BINARY_DIR) + "/tools/demo-site/demo-site",
                 with_port(std::move(arguments)), dir_.path()) {
    if (!program_.wait_for("listening on ", 10))
      throw std::runtime_error("demo site did not start");
    std::string out = program_.out();
    auto start = out.find("http://");
    url_ = out.substr(start, out.find('\n', start) - start);
  }
  ~DemoSite() {
    if (!stopped_) stop();
  }
  /// Stops the site as an interrupt would; its exit status.
  int stop() {
    stopped_ = true;
    program_.send_signal(SIGTERM);
    return program_.wait();
  }
  const std::string& url() const { return url_; }

  /// The records the receive API stored.
  common::Json records() const {
    httplib::Client client(url_);
    auto reply = client.Get("/demo/records");
    return common::Json::parse(reply ? reply->body : "null")["records"];
  }

  /// Name → the most posts of it the site had received and not yet handled
  /// at one time.
  common::Json outstanding_posts() const {
    httplib::Client client(url_);
    auto reply = client.Get("/demo/outstanding");
    return common::Json::parse(reply ? reply->body : "null");
  }

  /// What the site wrote to its standard output so far.
  std::string output() const { return program_.out(); }

  /// examples/demo.json pointed at this site with only its video sources,
  /// and `extra` members added.
  std::string demo_config(const std::string& extra = "") const {
    common::Json config = common::Json::parse(example_config("demo.json"));
    common::Json videos = common::Json::array();
    for (const common::Json& source : config["collect_urls"]) {
      if (!source.contains("kind")) videos.push_back(source);
    }
    config["collect_urls"] = videos;
    std::string text = config.dump(4);
    if (!extra.empty()) text.replace(text.rfind('}'), 1, ", " + extra + "}");
    return text;
  }

  /// The example configuration `name` (in examples/) pointed at this site.
  std::string example_config(const std::string& name) const {
    return std::regex_replace(read_file(std::string(COLLECTOR_SOURCE_DIR) + "/examples/" + name),
                              std::regex("@DEMO_SITE@"), url_);
  }

 private:
  static std::vector<std::string> with_port(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--port", "0"});
    return arguments;
  }
  TempDir dir_;
  RunningProgram program_;
  std::string url_;
  bool stopped_ = false;
};

}  // namespace testing_support
