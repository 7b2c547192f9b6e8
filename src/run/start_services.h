#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "net/http_session.h"
#include "report/console.h"
#include "service/package_install.h"

namespace run {

/// Where the start-up services reach the maker and the program itself.
struct ServiceEndpoints {
  std::string update_url;
  std::string ad_url;
  std::string update_pubkey;
  double countdown_tick = 1;  // length of one second of the notice countdown
  /// The program's own executable and the arguments it was started with.
  std::string program_path;
  std::vector<std::string> arguments;
  /// Launches a program without waiting; false (with `error`) when it cannot.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                     std::string& error)>
      launch;
  /// Where the package installs the program: such a program is upgraded with
  /// apt, not by the self-update.
  service::PackageLayout package_layout;
};

/// The services a run starts with: the version check with its signed
/// self-update and restart, and the maker's notice. The work itself lives in
/// service/; this ties it to the run's session, console and clock.
/// Called from one thread, before the workers start.
class StartServices {
 public:
  StartServices(ServiceEndpoints endpoints, net::HttpSession& session, report::Console& console,
                common::Clock& clock);

  /// The services the configuration asks for: the version check, then the
  /// notice. Those whose maker endpoint the build has none of (the default
  /// build's, the package's) are skipped, at once and with one INFO line
  /// for them all.
  void start(bool check_version, bool notice);
  /// Looks for a newer release; deploys it and restarts the program (ending
  /// this process) when it can, else goes on with the current one.
  void check_version_and_update();
  /// Shows the maker's notice with its countdown; false when there was none
  /// to show.
  bool show_notice();

 private:
  bool download_and_update(const std::string& download_url);
  /// Starts the program's own executable again; false, with `error`, when
  /// it cannot.
  bool relaunch(std::string& error);

  ServiceEndpoints endpoints_;
  net::HttpSession& session_;
  report::Console& console_;
  common::Clock& clock_;
};

}  // namespace run
