// A reply of the update service: its release list read, the newest release
// picked and compared with the running version. The version check logs every
// outcome and never throws; the release list rules under it are also run on
// their own, where only their documented common::Failure may come out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/failure.h"
#include "common/json.h"
#include "fuzz_support.h"
#include "net/http_session.h"
#include "service/version.h"
#include "service/version_check.h"

namespace {

// Answers every request with status 200 and the fuzzer's input as body.
class CannedTransport : public net::Transport {
 public:
  explicit CannedTransport(std::string body) : body_(std::move(body)) {}

  net::Response exchange(const net::Request& request) override {
    net::Response response;
    response.status = 200;
    response.url = request.url;
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.body = body_;
    return response;
  }

 private:
  std::string body_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CannedTransport transport{std::string(fuzz_support::as_text(data, size))};
  net::HttpSession session(transport);
  service::find_newer_release(session, "https://update.invalid/api/update.php", "1.0.0");

  common::Json reply;
  if (!common::try_parse_json(fuzz_support::as_text(data, size), reply) || !reply.is_object())
    return 0;
  auto releases = reply.find("data");
  if (releases == reply.end() || !releases->is_array() || releases->empty()) return 0;
  try {
    service::compare_versions("1.0.0", service::newest_release(*releases).version);
  } catch (const common::Failure&) {
  }
  return 0;
}
