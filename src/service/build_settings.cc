#include "service/build_settings.h"

#include <cstdlib>

namespace service {

#ifdef COLLECTOR_MAKER_BASE_FROM_ENVIRONMENT
namespace {

// The test build of the program reaches its maker's services on a local
// server whose address the test chooses at run time.
std::string maker_base() {
  const char* base = std::getenv("COLLECTOR_TEST_MAKER_BASE");
  return base ? base : "http://127.0.0.1:9";
}

}  // namespace

std::string default_update_url() { return maker_base() + "/api/update.php"; }
std::string default_ad_url() { return maker_base() + "/api/"; }
#else
std::string default_update_url() { return COLLECTOR_UPDATE_URL; }
std::string default_ad_url() { return COLLECTOR_AD_URL; }
#endif

std::string default_update_pubkey() { return COLLECTOR_UPDATE_PUBKEY; }
double countdown_tick_seconds() { return COLLECTOR_COUNTDOWN_TICK_SECONDS; }
std::string current_version() { return COLLECTOR_VERSION; }
std::string package_configuration_folder() { return COLLECTOR_CONFIG_FOLDER; }
std::string package_state_root() { return COLLECTOR_STATE_ROOT; }

}  // namespace service
