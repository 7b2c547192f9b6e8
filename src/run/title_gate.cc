#include "run/title_gate.h"

#include <utility>

namespace run {

TitleGate::Pass::Pass(TitleGate& gate, std::string title) : gate_(gate), title_(std::move(title)) {
  std::unique_lock<std::mutex> lock(gate_.mutex_);
  gate_.released_.wait(lock, [this] { return gate_.in_flight_.insert(title_).second; });
}

TitleGate::Pass::~Pass() {
  {
    std::lock_guard<std::mutex> guard(gate_.mutex_);
    gate_.in_flight_.erase(title_);
  }
  gate_.released_.notify_all();
}

}  // namespace run
