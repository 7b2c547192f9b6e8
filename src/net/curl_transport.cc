#include "net/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

#include "common/url_password.h"

namespace net {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kPieceSize = 8192;
constexpr std::size_t kErrorBodyLimit = 64 * 1024;  // an error page kept beside a streamed body
constexpr long kMaxRedirects = 30;
constexpr const char* kRedirectProtocols = "http,https";
// libcurl may end a timer a little before the time measured here: a
// time-out this close to the deadline is the deadline.
constexpr double kTimerSlack = 0.05;

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

void ensure_curl_global() { static CurlGlobal global; }

double seconds_since(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

std::string seconds_text(double seconds) {
  std::ostringstream out;
  out << seconds;
  return out.str();
}

// The request (or its first line) has gone out on a connection.
bool request_sent(CURL* curl) {
  long request_size = 0;
  curl_off_t pretransfer = 0;
  curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &request_size);
  curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  return request_size > 0 || pretransfer > 0;
}

// The state of one exchange, shared with libcurl's callbacks.
struct Transfer {
  const Request& request;
  CURL* curl;
  Response& response;
  int requests_started = 0;    // times the request was about to go out
  bool reply_started = false;  // a status line has arrived for the last one
  std::size_t body_bytes = 0;  // decoded body bytes received, kept or streamed
  bool sent = false;           // the request has gone out (seen by on_progress)
  curl_off_t moved = 0;        // bytes moved either way, for the read time-out
  SteadyClock::time_point last_activity = SteadyClock::now();
  bool read_timed_out = false;
  bool body_too_large = false;
  bool streaming_refused = false;  // on_piece returned false
  bool resend_refused = false;
};

// Ends the transfer when, once the request is sent, no byte has moved
// either way for the read time-out.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* transfer = static_cast<Transfer*>(user);
  auto now = SteadyClock::now();
  // Once sent, a request stays sent: libcurl is asked only until then.
  if (!transfer->sent) transfer->sent = request_sent(transfer->curl);
  if (!transfer->sent || dlnow + ulnow != transfer->moved) {
    transfer->moved = dlnow + ulnow;
    transfer->last_activity = now;
    return 0;
  }
  double idle = std::chrono::duration<double>(now - transfer->last_activity).count();
  if (idle > transfer->request.read_timeout) {
    transfer->read_timed_out = true;
    return 1;
  }
  return 0;
}

// A header field's optional white space (RFC 9110: spaces and tabs) and the
// line's CR LF.
std::string_view trim_header_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  std::size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->last_activity = SteadyClock::now();
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->reply_started = true;
    transfer->response.headers.clear();  // a new reply (after a redirect or 100)
    return size * count;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer->response.headers.emplace_back(trim_header_space(line.substr(0, colon)),
                                            trim_header_space(line.substr(colon + 1)));
  }
  return size * count;
}

// Receives decoded body bytes; returning less than given aborts the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t total = size * count;
  const Request& request = transfer->request;
  transfer->body_bytes += total;
  if (transfer->body_bytes > request.max_body_bytes) {
    transfer->body_too_large = true;
    return 0;
  }
  std::string& body = transfer->response.body;
  if (!request.on_piece) {
    body.append(data, total);
    return total;
  }
  long status = 0;
  curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) {
    // An error page is kept (up to a limit) for the caller's message only.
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

// Called each time libcurl is about to send the request: after a redirect
// (a reply came), or again on a new connection when a kept one failed before
// any reply came. The server may have received the request in the second
// case, so a POST is not sent again there.
int on_prerequest(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->requests_started > 0 && !transfer->reply_started) {
    transfer->resend_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  ++transfer->requests_started;
  transfer->reply_started = false;
  return CURL_PREREQFUNC_OK;
}

bool is_tls_failure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

bool is_broken_connection(CURLcode code) {
  switch (code) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

// Failures that the same request sent again would meet again.
bool is_permanent(CURLcode code) {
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
      return true;
    default:
      return false;
  }
}

constexpr const char* kEmptyReply = "服务器没有回复任何内容";

// The error of a failed transfer; `library_text` is libcurl's description.
Error describe_failure(CURLcode code, const Transfer& transfer, std::string library_text,
                       double elapsed, double deadline) {
  const Request& request = transfer.request;
  if (transfer.body_too_large) {
    return {ErrorKind::kBodyTooLarge,
            "回复内容超过了 " + std::to_string(request.max_body_bytes) + " 字节的上限", false};
  }
  if (transfer.streaming_refused) {
    return {ErrorKind::kOther, "保存回复内容时传输被中止", false};
  }
  if (transfer.read_timed_out) {
    return {ErrorKind::kReadTimeout,
            "读取超时: " + seconds_text(request.read_timeout) + " 秒内没有收到数据", true};
  }
  if (transfer.resend_refused) return {ErrorKind::kBrokeAfterSend, kEmptyReply, true};

  Error error{ErrorKind::kOther, std::move(library_text), !is_permanent(code)};
  bool sent = request_sent(transfer.curl);
  std::string at_target;  // names a followed redirect's target where the failure was
  if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT) {
    error.kind = ErrorKind::kConnect;
  } else if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_PROXY) {
    error.kind = ErrorKind::kProxy;
  } else if (is_tls_failure(code)) {
    error.kind = ErrorKind::kTls;
  } else if (is_broken_connection(code)) {
    error.kind = sent ? ErrorKind::kBrokeAfterSend : ErrorKind::kConnect;
  } else if (code == CURLE_OPERATION_TIMEDOUT && elapsed + kTimerSlack >= deadline) {
    return {ErrorKind::kDeadline, "请求超过了 " + seconds_text(deadline) + " 秒的总时限", false};
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    error.kind = ErrorKind::kConnect;
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    error.kind = ErrorKind::kTooManyRedirects;
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    long redirects = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_REDIRECT_COUNT, &redirects);
    char* target = nullptr;
    curl_easy_getinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &target);
    std::string_view target_url = target ? target : "";
    bool followable = target_url.starts_with("http://") || target_url.starts_with("https://");
    if (redirects > 0 && target && !followable) {
      error.kind = ErrorKind::kRedirectRefused;
      error.message =
          "拒绝跳转到 " + common::mask_url_password(target) + ": 只跟随 http 和 https 的跳转";
    } else if (redirects > 0 && target) {
      // The redirect was followed; its target did not answer in HTTP.
      at_target = "跳转到 " + common::mask_url_password(target) + " 后";
    }
  }
  if (code == CURLE_GOT_NOTHING) {
    error.message = kEmptyReply;
  } else if (error.kind != ErrorKind::kRedirectRefused) {
    // libcurl's own description stays as the detail, after the kind in the
    // operator's words.
    error.message = at_target + std::string(kind_words(error.kind)) + ": " + error.message;
  }
  // A reply came to the request sent, and it breaks HTTP's rules: no status
  // line (HTTP/0.9), a malformed one, a bad encoding, a head too large
  // (which libcurl reports as out of memory).
  bool unreadable_reply = code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_BAD_CONTENT_ENCODING ||
                          code == CURLE_OUT_OF_MEMORY ||
                          (code == CURLE_UNSUPPORTED_PROTOCOL && error.kind == ErrorKind::kOther);
  if (sent && unreadable_reply) error.kind = ErrorKind::kBadReply;
  return error;
}

// The request's header lines as libcurl takes them, each ended by a NUL.
std::string header_lines(const Request& request) {
  auto has = [&](std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return same_header_name(header.first, name); });
  };
  std::string lines;
  // An empty value removes a header curl would add by itself.
  auto append = [&](std::string_view name, std::string_view value) {
    std::size_t start = lines.size();
    lines.append(name).append(value.empty() ? ":" : ": ").append(value);
    // libcurl reads each line as a C string, which ends at its first NUL.
    lines.resize(std::min(lines.size(), lines.find('\0', start)));
    lines.push_back('\0');
  };
  for (const auto& [name, value] : request.headers) append(name, value);
  // No "Expect: 100-continue" wait before a POST body.
  if (request.method == "POST" && !has("Expect")) append("Expect", "");
  // Without the header the server should not compress; a reply compressed
  // anyway is still decoded (and limited) like any other.
  if (!request.accept_compressed && !has("Accept-Encoding")) append("Accept-Encoding", "");
  return lines;
}

// The header lists a handle made, kept by the lines they hold: a run sends
// the same few sets of headers again and again (its posts differ only by
// the browser named), and each list costs libcurl a copy of every line.
class HeaderLists {
 public:
  HeaderLists() = default;
  HeaderLists(const HeaderLists&) = delete;
  HeaderLists& operator=(const HeaderLists&) = delete;
  ~HeaderLists() {
    for (auto& kept : kept_) curl_slist_free_all(kept.list);
  }

  // The list of `lines` (header_lines), valid until the next call.
  curl_slist* list_of(std::string lines) {
    for (const auto& kept : kept_) {
      if (kept.lines == lines) return kept.list;
    }
    if (kept_.size() == kMostKept) {
      curl_slist_free_all(kept_.front().list);
      kept_.erase(kept_.begin());
    }
    curl_slist* list = nullptr;
    for (std::size_t at = 0; at < lines.size(); at = lines.find('\0', at) + 1) {
      list = curl_slist_append(list, lines.c_str() + at);
    }
    kept_.push_back({std::move(lines), list});
    return list;
  }

 private:
  static constexpr std::size_t kMostKept = 8;
  struct Kept {
    std::string lines;
    curl_slist* list;
  };
  std::vector<Kept> kept_;
};

}  // namespace

/// An easy handle and the multi handle that drives it; the multi handle
/// holds the connection cache, so kept connections live as long as the pair.
struct CurlTransport::Handle {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  HeaderLists header_lists;

  // The options every exchange shares are set once: resetting the handle and
  // setting them again cost about a tenth of a kept-connection post.
  // exchange() sets every other option for each request.
  Handle() {
    if (!easy) return;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Always set so that compressed replies are decoded; header_lines drops
    // the header itself when the request does not announce compression.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kRedirectProtocols);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
  }
  bool valid() const { return easy && multi; }

  // Runs the transfer set up on `easy`, waking at least every `poll_ms`
  // so that the progress callback can end an idle transfer on time.
  CURLcode perform(int poll_ms) {
    curl_multi_add_handle(multi, easy);
    int running = 1;
    CURLMcode state = curl_multi_perform(multi, &running);
    while (state == CURLM_OK && running) {
      state = curl_multi_poll(multi, nullptr, 0, poll_ms, nullptr);
      if (state == CURLM_OK) state = curl_multi_perform(multi, &running);
    }
    CURLcode result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    return result;
  }
};

CurlTransport::CurlTransport() { ensure_curl_global(); }

CurlTransport::~CurlTransport() = default;

std::unique_ptr<CurlTransport::Handle> CurlTransport::acquire() {
  {
    common::MutexLock lock(pool_mutex_);
    if (!pool_.empty()) {
      auto handle = std::move(pool_.back());
      pool_.pop_back();
      return handle;
    }
  }
  return std::make_unique<Handle>();
}

void CurlTransport::release(std::unique_ptr<Handle> handle) {
  common::MutexLock lock(pool_mutex_);
  pool_.push_back(std::move(handle));
}

Response CurlTransport::exchange(const Request& request) {
  auto handle = acquire();
  if (!handle->valid()) {
    return failure({ErrorKind::kOther, "无法创建HTTP请求句柄", false});
  }
  CURL* curl = handle->easy;

  Response response;
  Transfer transfer{request, curl, response};
  char error_buffer[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = handle->header_lists.list_of(header_lines(request));
  double deadline = request.deadline > 0 ? request.deadline : default_deadline(request);

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max(1.0, request.connect_timeout * 1000)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, deadline * 1000)));
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
  // The method's options, each set or cleared: the handle keeps the last
  // request's otherwise.
  if (request.method == "POST") {
    // Handed over whole, a small body leaves in the same packet as the
    // headers; on_prerequest keeps libcurl from sending it twice.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, on_prerequest);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, nullptr);
  }
  curl_easy_setopt(
      curl, CURLOPT_CUSTOMREQUEST,
      request.method == "POST" || request.method == "GET" ? nullptr : request.method.c_str());

  // Wake often enough to notice the read time-out within a quarter of it.
  int poll_ms = static_cast<int>(std::clamp(request.read_timeout * 250, 10.0, 1000.0));
  auto started = SteadyClock::now();
  CURLcode code = handle->perform(poll_ms);
  // The pooled handle keeps no pointer to what ends with this exchange.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  if (code != CURLE_OK) {
    std::string library_text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    Error error =
        describe_failure(code, transfer, std::move(library_text), seconds_since(started), deadline);
    error.message = mask_request_secrets(std::move(error.message), request);
    // What arrived of a reply cut short stays, for a caller that can tell a
    // whole answer in it; without a reply the status stays 0.
    response.status = 0;
    if (transfer.reply_started) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.error = std::move(error);
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    char* final_url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final_url);
    if (final_url) response.url = final_url;
  }
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  release(std::move(handle));
  return response;
}

Transport& default_transport() {
  // Never destroyed: worker threads may still be in an exchange while the
  // process ends.
  static CurlTransport* transport = new CurlTransport;
  return *transport;
}

}  // namespace net
