#pragma once

namespace app {

/// From now on the terminal's interrupt (SIGINT) and a request to terminate
/// (SIGTERM, what cron time-outs and service managers send) end the process
/// with INFO "用户中断程序" and status 0, whatever it is doing. The signals
/// are blocked in the calling thread, and so in every thread it starts
/// later, and taken by a watcher thread of their own. Call it first in
/// `main`, before any other thread exists.
void end_on_interrupt();

}  // namespace app
