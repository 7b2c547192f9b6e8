#include "post_log.h"

#include <stdexcept>

namespace demo {

PostLog::PostLog(const std::string& path) : file_(path, std::ios::binary | std::ios::trunc) {
  if (!file_) throw std::runtime_error("cannot write " + path);
}

void PostLog::append(std::string_view body) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Flushed at once: the file is read while the site still runs.
  file_.write(body.data(), static_cast<std::streamsize>(body.size())).put('\n').flush();
}

}  // namespace demo
