/*
 * Runs a request through the transport and repeats it while the retry policy asks for it. send
 * first merges the default headers, then loops: exchange, judge the reply, and either return it or
 * sleep and go round again. The wait comes from exponential back-off or, for a listed status, from
 * the reply's Retry-After. A call keeps its state in locals and does not change the session's
 * members.
 */
#include "net/http_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "common/clock.h"
#include "common/logger.h"

namespace net {

namespace {

bool is_http_url(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The request's URL without its query (where feeds carry their keys) and
// without its password, for a log line.
std::string logged_url(const Request& request) {
  std::string url = request.url.substr(0, request.url.find_first_of("?#"));
  return mask_request_secrets(std::move(url), request);
}

}  // namespace

std::optional<double> retry_after_seconds(std::string_view header, double now) {
  if (header.empty()) return std::nullopt;
  std::string value(header);  // strtod and curl_getdate read up to a NUL
  char* end = nullptr;
  // "120" is read to its end and means 120 seconds; an HTTP date leaves text unread and goes to
  // curl_getdate. strtod also accepts inf and nan, which the isfinite check below refuses.
  double seconds = std::strtod(value.c_str(), &end);
  if (end == value.c_str() || !end || *end != '\0') {
    time_t when = curl_getdate(value.c_str(), nullptr);
    if (when < 0) return std::nullopt;
    seconds = static_cast<double>(when) - now;
  }
  // A negative delay, a date in the past or no number at all says nothing
  // usable: the caller's own back-off stays.
  if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

// clock_ stays null here: send uses it only to retry, which needs the policy this constructor
// leaves unset.
HttpSession::HttpSession(Transport& transport) : transport_(transport) {}

HttpSession::HttpSession(Transport& transport, Headers default_headers,
                         std::optional<RetryPolicy> retry, common::Clock& clock)
    : transport_(transport),
      default_headers_(std::move(default_headers)),
      retry_(std::move(retry)),
      clock_(&clock) {}

Request HttpSession::with_default_headers(const Request& request) const {
  Request merged = request;
  merged.headers = default_headers_;
  for (const auto& header : request.headers) {
    // The search covers headers already added too, so a name the request gives twice keeps its
    // last value.
    auto it = std::find_if(merged.headers.begin(), merged.headers.end(),
                           [&](const auto& h) { return same_header_name(h.first, header.first); });
    if (it != merged.headers.end()) {
      it->second = header.second;
    } else {
      merged.headers.push_back(header);
    }
  }
  return merged;
}

Response HttpSession::send(const Request& given) {
  Request merged;
  const Request* request = &given;
  if (!default_headers_.empty()) {
    merged = with_default_headers(given);
    request = &merged;
  }
  bool retries_apply = retry_ && is_http_url(request->url) &&
                       (request->method == "GET" || request->method == "POST");
  int retries_left = retries_apply ? retry_->total : 0;
  int consecutive_errors = 0;
  while (true) {
    Response response = transport_.exchange(*request);
    // A failed exchange may carry the status of a reply cut short, so the status is judged only
    // when there is no error.
    bool retry_status = !response.failed() && retries_apply &&
                        std::find(retry_->statuses.begin(), retry_->statuses.end(),
                                  response.status) != retry_->statuses.end();
    bool retry_failure =
        response.failed() && retries_apply && response.error->transient && !request->on_piece;
    if (!retry_status && !retry_failure) return response;
    if (retries_left == 0) {
      if (retry_status) {
        // The first attempt counts too: a total of 3 reports 4 requests.
        std::string message = "请求 " + std::to_string(retry_->total + 1) +
                              " 次后放弃: " + request->url + " 仍返回状态码 " +
                              std::to_string(response.status);
        response.error = Error{ErrorKind::kStatusRetriesUsed,
                               mask_request_secrets(std::move(message), *request), false};
        response.status = 0;
      }
      return response;
    }
    --retries_left;
    ++consecutive_errors;
    // With the default factor of 0.5 the waits are 0, then 0.5 * 2 = 1, then 0.5 * 4 = 2 seconds.
    double wait = consecutive_errors <= 1
                      ? 0.0
                      : retry_->backoff_factor * std::pow(2.0, consecutive_errors - 1);
    // Retry-After replaces the back-off even when it is shorter: 0 retries at once, and 400 is cut
    // to the default cap of 120.
    if (retry_status) {
      if (auto after = retry_after_seconds(response.header_view("Retry-After"), clock_->now())) {
        wait = std::min(*after, retry_->longest_retry_after);
        common::log_info("站点要求稍后再试 (状态码 " + std::to_string(response.status) +
                         ", Retry-After)，" + std::to_string(std::llround(std::ceil(wait))) +
                         " 秒后重试: " + logged_url(*request));
      }
    }
    clock_->sleep(wait);
  }
}

}  // namespace net
