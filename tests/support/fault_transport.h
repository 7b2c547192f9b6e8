#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/transport.h"

namespace testing_support {

/// A transport that gives chosen exchanges a fault (counted from 1: a
/// failure of a chosen kind, or a chosen status) and answers the others from
/// another transport, or with a canned reply when there is none, so that no
/// server is needed. Every request is recorded. Safe for several threads.
class FaultTransport : public net::Transport {
 public:
  /// Answers the exchanges without a fault from `inner`.
  explicit FaultTransport(net::Transport& inner) : inner_(&inner) {}
  /// Answers the exchanges without a fault with `reply` (by default 200 "ok").
  explicit FaultTransport(net::Response reply = ok_reply()) : reply_(std::move(reply)) {}

  /// The `nth` exchange fails with an error of `kind`.
  void fail(int nth, net::ErrorKind kind, bool transient = true) {
    net::Response failed;
    failed.error = net::Error{kind, "injected fault in exchange " + std::to_string(nth), transient};
    fault(nth, std::move(failed));
  }
  /// The `nth` exchange is answered with `status` and `headers`.
  void answer(int nth, long status, net::Headers headers = {}) {
    net::Response answered;
    answered.status = status;
    answered.headers = std::move(headers);
    answered.body = "status " + std::to_string(status);
    fault(nth, std::move(answered));
  }
  /// The `nth` exchange gives `response`.
  void fault(int nth, net::Response response) {
    std::lock_guard<std::mutex> guard(mutex_);
    faults_[nth] = std::move(response);
  }

  net::Response exchange(const net::Request& request) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      requests_.push_back(request);
      auto it = faults_.find(static_cast<int>(requests_.size()));
      if (it != faults_.end()) return it->second;
    }
    return inner_ ? inner_->exchange(request) : reply_;
  }

  std::vector<net::Request> requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
  }

 private:
  static net::Response ok_reply() {
    net::Response reply;
    reply.status = 200;
    reply.body = "ok";
    return reply;
  }

  net::Transport* inner_ = nullptr;
  net::Response reply_;
  mutable std::mutex mutex_;
  std::map<int, net::Response> faults_;  // guarded by mutex_
  std::vector<net::Request> requests_;   // guarded by mutex_
};

}  // namespace testing_support
