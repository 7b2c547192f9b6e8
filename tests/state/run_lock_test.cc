// One run at a time per state file.
#include "state/run_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/failure.h"
#include "support/fake_clock.h"
#include "support/files.h"

namespace {

using testing_support::FakeClock;
using testing_support::TempDir;

// The lock lives in a file beside the state file, which holds the owner's process id and a line
// break.
TEST(RunLockTest, ASecondTakerWaitsItsTimeAndNamesTheHolder) {
  TempDir dir;
  std::string state = dir.path("config.state.json");
  FakeClock clock;
  std::string holder;
  std::optional<state::RunLock> first = state::RunLock::take(state, 0, clock, holder);
  ASSERT_TRUE(first);
  EXPECT_EQ(testing_support::read_file(state + ".lock"), std::to_string(::getpid()) + "\n");

  // flock conflicts between two openings of the file, in one process too.
  EXPECT_FALSE(state::RunLock::take(state, 0, clock, holder));
  // The id is handed back without the line break. With a wait of 0 the attempt ends without
  // sleeping.
  EXPECT_EQ(holder, std::to_string(::getpid()));
  EXPECT_TRUE(clock.sleeps().empty());

  double before = clock.now();
  // Waiting runs on the fake clock; giving up may overshoot the 3 seconds by less than half a
  // second.
  EXPECT_FALSE(state::RunLock::take(state, 3, clock, holder));
  EXPECT_GE(clock.now() - before, 3);
  EXPECT_LT(clock.now() - before, 3.5);

  // Destroying the lock releases it.
  first.reset();
  EXPECT_TRUE(state::RunLock::take(state, 0, clock, holder));
}

// An empty result means another holder, so this throws.
TEST(RunLockTest, ALockFileThatCannotBeMadeIsAFailure) {
  FakeClock clock;
  std::string holder;
  EXPECT_THROW(state::RunLock::take("/nonexistent-dir/x.state.json", 0, clock, holder),
               common::Failure);
}

}  // namespace
