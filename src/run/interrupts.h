#pragma once

#include <functional>

namespace run {

/// Delivers the terminal's interrupt (SIGINT) to `on_interrupt`, run on a
/// thread of its own, from now on. SIGINT is blocked in the calling thread
/// and so in every thread it starts later. Only the first call installs.
void watch_interrupts(std::function<void()> on_interrupt);

}  // namespace run
