#pragma once

#include <string>
#include <string_view>

namespace net {

struct Request;

/// Why an exchange ended without a usable reply.
enum class ErrorKind {
  kConnect,         // no connection: refused, name not resolved, connect time-out
  kProxy,           // the proxy could not be resolved or refused the tunnel
  kTls,             // TLS handshake or certificate check failed
  kBrokeAfterSend,  // the connection failed once the request was sent: reset, empty reply
  kReadTimeout,     // no data for the read time-out
  kDeadline,        // the request outlived its overall deadline
  kTooManyRedirects,
  kRedirectRefused,    // a redirect to a protocol other than http and https
  kStatusRetriesUsed,  // the retries ran out on a status of the retry policy
  kBodyTooLarge,       // the decoded body passed the request's limit
  kBadReply,  // the request was sent and the reply broke HTTP's rules (its status line, lengths)
  kOther,     // anything else: a malformed URL, a body the caller refused, ...
};

/// A transport failure: what kind it is and the text operators see (with
/// the passwords of the request's URL and proxy masked).
struct Error {
  ErrorKind kind = ErrorKind::kOther;
  std::string message;
  /// The transport's judgement whether the same request, sent again, may
  /// succeed (a refused connection may, a certificate failure will not).
  bool transient = false;
};

/// The kind as the operator reads it before a library's description
/// ("无法连接").
std::string_view kind_words(ErrorKind kind);

/// `text` with every password of the request's URL and proxy shown as "***".
/// Library texts may quote either URL, so every error message passes here.
std::string mask_request_secrets(std::string text, const Request& request);

}  // namespace net
