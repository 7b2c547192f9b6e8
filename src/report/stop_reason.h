#pragma once

namespace report {

/// Why a run stopped taking new pages and new records before its sources
/// were done; the report of the run says so.
enum class StopReason { kNone, kInterrupted, kSiteDown };

}  // namespace report
