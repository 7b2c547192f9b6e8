#include "support/stderr_capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testing_support {

StderrCapture::StderrCapture() {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  EXPECT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  read_end_ = ends[0];
  saved_ = ::dup(STDERR_FILENO);
  ::dup2(ends[1], STDERR_FILENO);
  ::close(ends[1]);
}

StderrCapture::~StderrCapture() {
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  ::close(read_end_);
}

std::string StderrCapture::so_far() {
  std::lock_guard<std::mutex> guard(mutex_);
  char buffer[4096];
  for (ssize_t got; (got = ::read(read_end_, buffer, sizeof buffer)) > 0;) {
    text_.append(buffer, static_cast<std::size_t>(got));
  }
  return text_;
}

}  // namespace testing_support
