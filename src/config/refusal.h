#pragma once

#include "common/failure.h"

namespace config {

/// A configured value no run can go on with (`threads` that is no integer,
/// a post time-out that is no positive number, …): start-up ends as a run
/// that failed, "程序异常: {e}" and status 1, before a state file is read,
/// a lock taken or a page requested. Other start-up refusals are plain
/// common::Fatal ("程序执行出错: {e}").
class RunRefusal : public common::Fatal {
 public:
  using Fatal::Fatal;
};

}  // namespace config
