#pragma once

#include <condition_variable>
#include <string_view>
#include <unordered_set>

#include "common/mutex.h"

namespace run {

/// Lets one post per title through at a time. A MacCMS site checks for an
/// existing record and then inserts, without atomicity, so two overlapping
/// posts of one name could both insert; posts of different titles never
/// wait for each other. Safe for several threads.
class TitleGate {
 public:
  /// Holds its title until it goes out of scope; the title's text must
  /// outlive the pass.
  class Pass {
   public:
    Pass(TitleGate& gate, std::string_view title);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    TitleGate& gate_;
    std::string_view title_;
  };

 private:
  common::Mutex mutex_;
  std::condition_variable_any released_;
  std::unordered_set<std::string_view> in_flight_ GUARDED_BY(mutex_);
  int waiting_ GUARDED_BY(mutex_) = 0;  // passes waiting for a title
};

}  // namespace run
