#include "service/build_settings.h"

namespace service {

std::string default_update_url() { return COLLECTOR_UPDATE_URL; }
std::string default_ad_url() { return COLLECTOR_AD_URL; }
std::string default_update_pubkey() { return COLLECTOR_UPDATE_PUBKEY; }

}  // namespace service
