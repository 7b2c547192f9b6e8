#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "common/clock.h"
#include "common/text.h"
#include "common/values.h"
#include "net/http.h"

namespace net {

namespace {

constexpr std::size_t kPieceSize = 8192;
constexpr long kMaxRedirects = 30;

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

void ensure_curl_global() { static CurlGlobal global; }

struct Transfer {
  const Request* request = nullptr;
  CURL* curl = nullptr;
  Response* response = nullptr;
  bool streaming_refused = false;  // on_piece returned false
  // Read time-out bookkeeping: bytes moved so far and when they last moved.
  curl_off_t moved = 0;
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  bool read_timed_out = false;
};

// Ends the transfer when no byte has moved (either way) for the read time-out.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                curl_off_t ulnow) {
  (void)dltotal;
  (void)ultotal;
  auto* transfer = static_cast<Transfer*>(user);
  auto now = std::chrono::steady_clock::now();
  if (dlnow + ulnow != transfer->moved) {
    transfer->moved = dlnow + ulnow;
    transfer->last_activity = now;
    return 0;
  }
  double idle = std::chrono::duration<double>(now - transfer->last_activity).count();
  if (idle > transfer->request->read_timeout) {
    transfer->read_timed_out = true;
    return 1;
  }
  return 0;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->response->headers.clear();  // a new reply (after a redirect or 100)
    return size * count;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(common::trim(line.substr(0, colon)));
    std::string value(common::trim(line.substr(colon + 1)));
    transfer->response->headers.emplace_back(std::move(name), std::move(value));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t total = size * count;
  const Request& request = *transfer->request;
  if (!request.on_piece) {
    transfer->response->body.append(data, total);
    return total;
  }
  long status = 0;
  curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) {
    // An error page is kept (up to a limit) for the caller's message only.
    constexpr std::size_t kErrorBodyLimit = 64 * 1024;
    std::string& body = transfer->response->body;
    if (body.size() < kErrorBodyLimit)
      body.append(data, std::min(total, kErrorBodyLimit - body.size()));
    return total;
  }
  for (size_t offset = 0; offset < total; offset += kPieceSize) {
    std::string_view piece(data + offset, std::min(kPieceSize, total - offset));
    if (!request.on_piece(piece)) {
      transfer->streaming_refused = true;
      return 0;
    }
  }
  return total;
}

bool is_retryable(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_OUT_OF_MEMORY:
      return false;
    default:
      return true;
  }
}

// Seconds to wait as a Retry-After value says (seconds or an HTTP date).
std::optional<double> retry_after_seconds(const Response& response, double now) {
  std::string value = response.header("Retry-After");
  if (value.empty()) return std::nullopt;
  char* end = nullptr;
  double seconds = std::strtod(value.c_str(), &end);
  if (end && *end == '\0') return std::max(0.0, seconds);
  time_t when = curl_getdate(value.c_str(), nullptr);
  if (when < 0) return std::nullopt;
  return std::max(0.0, static_cast<double>(when) - now);
}

}  // namespace

struct HttpSession::Handle {
  CURL* curl = nullptr;
  Handle() : curl(curl_easy_init()) {}
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

HttpSession::HttpSession(Headers default_headers, std::optional<RetryPolicy> retry,
                         common::Clock& clock)
    : default_headers_(std::move(default_headers)), retry_(std::move(retry)), clock_(clock) {
  ensure_curl_global();
}

HttpSession::~HttpSession() = default;

std::unique_ptr<HttpSession::Handle> HttpSession::acquire() {
  {
    std::lock_guard<std::mutex> guard(pool_mutex_);
    if (!pool_.empty()) {
      auto handle = std::move(pool_.back());
      pool_.pop_back();
      return handle;
    }
  }
  return std::make_unique<Handle>();
}

void HttpSession::release(std::unique_ptr<Handle> handle) {
  std::lock_guard<std::mutex> guard(pool_mutex_);
  pool_.push_back(std::move(handle));
}

Response HttpSession::exchange(Handle& handle, const Request& request, bool& retryable) {
  retryable = false;
  Response response;
  CURL* curl = handle.curl;
  if (!curl) {
    response.error = "could not create an HTTP handle";
    return response;
  }
  curl_easy_reset(curl);  // keeps the handle's open connections

  Transfer transfer{&request, curl, &response, false};
  char error_buffer[CURL_ERROR_SIZE] = {0};

  Headers headers = default_headers_;
  for (const auto& header : request.headers) {
    auto it = std::find_if(headers.begin(), headers.end(),
                           [&](const auto& h) { return same_name(h.first, header.first); });
    if (it != headers.end()) {
      it->second = header.second;
    } else {
      headers.push_back(header);
    }
  }
  // No "Expect: 100-continue" wait before a POST body.
  if (request.method == "POST") headers.emplace_back("Expect", "");
  curl_slist* header_list = nullptr;
  for (const auto& [name, value] : headers) {
    // An empty value removes a header curl would add by itself.
    std::string line = value.empty() ? name + ":" : name + ": " + value;
    header_list = curl_slist_append(header_list, line.c_str());
  }

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max(1.0, request.connect_timeout * 1000)));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(header_list);

  if (code != CURLE_OK) {
    response.error = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    if (transfer.streaming_refused) response.error = "transfer stopped while storing the body";
    if (transfer.read_timed_out) {
      response.error =
          "Read timed out. (read timeout=" + common::text_form(request.read_timeout) + ")";
    }
    response.status = 0;
    retryable = transfer.read_timed_out || is_retryable(code);
    return response;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  char* final_url = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final_url);
  if (final_url) response.url = final_url;
  return response;
}

Response HttpSession::send(const Request& request) {
  auto handle = acquire();
  bool http_url = request.url.rfind("http://", 0) == 0 || request.url.rfind("https://", 0) == 0;
  bool retries_apply = retry_ && http_url && (request.method == "GET" || request.method == "POST");
  int retries_left = retries_apply ? retry_->total : 0;
  int consecutive_errors = 0;
  Response response;
  while (true) {
    bool retryable_code = false;
    response = exchange(*handle, request, retryable_code);
    bool retry_status = false;
    if (!response.failed() && retries_apply) {
      retry_status = std::find(retry_->statuses.begin(), retry_->statuses.end(), response.status) !=
                     retry_->statuses.end();
    }
    // A streamed body may already be partly stored: it is never sent again.
    bool retryable_failure =
        response.failed() && retries_apply && retryable_code && !request.on_piece;
    if (!retry_status && !retryable_failure) break;
    if (retries_left == 0) {
      if (retry_status) {
        response.error = "Max retries exceeded with url: " + request.url +
                         " (Caused by ResponseError('too many " + std::to_string(response.status) +
                         " error responses'))";
        response.status = 0;
      }
      break;
    }
    --retries_left;
    ++consecutive_errors;
    double wait = consecutive_errors <= 1
                      ? 0.0
                      : retry_->backoff_factor * std::pow(2.0, consecutive_errors - 1);
    if (retry_status) {
      if (auto after = retry_after_seconds(response, clock_.now())) wait = *after;
    }
    clock_.sleep(wait);
  }
  release(std::move(handle));
  return response;
}

Response fetch_once(const Request& request) {
  HttpSession session({}, std::nullopt, common::system_clock());
  return session.send(request);
}

std::string Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return "";
}

std::string Response::charset() const {
  std::string type = common::to_lower(header("Content-Type"));
  auto pos = type.find("charset=");
  if (pos == std::string::npos) return "";
  std::string value = type.substr(pos + 8);
  auto end = value.find_first_of(";, ");
  if (end != std::string::npos) value.resize(end);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

std::string Response::text() const { return decode_to_utf8(body, charset()); }

std::string form_encode(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace net
