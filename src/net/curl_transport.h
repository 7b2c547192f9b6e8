#pragma once

#include <memory>
#include <vector>

#include "common/mutex.h"

#include "net/transport.h"

namespace net {

/// Exchanges over libcurl: TLS verification, proxies, redirects (to http
/// and https only), gzip and deflate, and each request's time-outs,
/// deadline and body limit. Easy handles are pooled with their connection
/// caches, so connections stay open and are reused across requests and
/// threads. A POST is never sent twice by libcurl itself: when a kept
/// connection fails after the request went out and before any reply, the
/// exchange fails (kind kBrokeAfterSend) instead of being resent.
class CurlTransport : public Transport {
 public:
  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Response exchange(const Request& request) override;

 private:
  struct Handle;
  std::unique_ptr<Handle> acquire();
  void release(std::unique_ptr<Handle> handle);

  common::Mutex pool_mutex_;
  std::vector<std::unique_ptr<Handle>> pool_ GUARDED_BY(pool_mutex_);
};

}  // namespace net
