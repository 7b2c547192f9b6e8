/*
 * Makes a thread wait while another holds the same title.
 */
#include "run/title_gate.h"

#include <utility>

namespace run {

TitleGate::Pass::Pass(TitleGate& gate, std::string title) : gate_(gate), title_(std::move(title)) {
  common::MutexLock lock(gate_.mutex_);
  while (!gate_.in_flight_.insert(title_).second) gate_.released_.wait(gate_.mutex_);
}

TitleGate::Pass::~Pass() {
  {
    common::MutexLock lock(gate_.mutex_);
    gate_.in_flight_.erase(title_);
  }
  // Waiters may want different titles, so waking just one could wake the wrong one.
  gate_.released_.notify_all();
}

}  // namespace run
