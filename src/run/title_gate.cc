#include "run/title_gate.h"

namespace run {

TitleGate::Pass::Pass(TitleGate& gate, std::string_view title) : gate_(gate), title_(title) {
  common::MutexLock lock(gate_.mutex_);
  while (!gate_.in_flight_.insert(title_).second) {
    ++gate_.waiting_;
    gate_.released_.wait(gate_.mutex_);
    --gate_.waiting_;
  }
}

TitleGate::Pass::~Pass() {
  bool anyone_waits = false;
  {
    common::MutexLock lock(gate_.mutex_);
    gate_.in_flight_.erase(title_);
    anyone_waits = gate_.waiting_ > 0;
  }
  // Posts of one title rarely overlap: most passes wake nobody.
  if (anyone_waits) gate_.released_.notify_all();
}

}  // namespace run
