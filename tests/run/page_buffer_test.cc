// The hand-over between fetching and posting: places are reserved before a
// page is requested, so pages in flight and pages waiting never exceed the
// capacity.
#include "run/page_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::chrono::milliseconds;

// Only the URL is filled in, which is enough to tell pages apart when they are taken.
run::FetchedPage page(const std::string& url) {
  run::FetchedPage fetched;
  fetched.task.url = url;
  return fetched;
}

TEST(PageBufferTest, PagesInFlightAndWaitingNeverExceedTheCapacity) {
  // Two places at the start and two at most. The waits of zero make each call answer at once
  // instead of blocking the test.
  run::PageBuffer buffer(2, 2);
  ASSERT_TRUE(buffer.reserve(milliseconds(0)));
  ASSERT_TRUE(buffer.reserve(milliseconds(0)));
  EXPECT_FALSE(buffer.reserve(milliseconds(0))) << "two pages in flight fill it";

  buffer.put(page("a"));
  EXPECT_FALSE(buffer.reserve(milliseconds(0))) << "a waiting page keeps its place";
  buffer.release();
  ASSERT_TRUE(buffer.reserve(milliseconds(0))) << "a fetch that brought nothing frees its place";
  // Uses the place reserved just above, so "a" and "b" now hold both places as waiting pages.
  buffer.put(page("b"));
  EXPECT_EQ(buffer.ready(), 2u);
  EXPECT_FALSE(buffer.reserve(milliseconds(0))) << "two waiting pages fill it";

  std::optional<run::FetchedPage> first = buffer.take(milliseconds(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->task.url, "a") << "pages leave in the order they were read";
  EXPECT_EQ(buffer.ready(), 1u);
  EXPECT_TRUE(buffer.reserve(milliseconds(0))) << "a page taken frees its place";
  EXPECT_FALSE(buffer.reserve(milliseconds(0))) << "and only its place";
}

TEST(PageBufferTest, WideningAddsPlacesUpToTheMost) {
  // Starts with one place and may grow to two.
  run::PageBuffer buffer(1, 2);
  ASSERT_TRUE(buffer.reserve(milliseconds(0)));
  EXPECT_FALSE(buffer.reserve(milliseconds(0)));
  buffer.widen();
  EXPECT_TRUE(buffer.reserve(milliseconds(0))) << "the added place is free at once";
  // Already at two places, so this call changes nothing and does not throw.
  buffer.widen();
  EXPECT_FALSE(buffer.reserve(milliseconds(0))) << "never past the most places";
  // Starting with more places than the most is refused on construction.
  EXPECT_THROW(run::PageBuffer(3, 2), std::logic_error);
}

TEST(PageBufferTest, ClosingWakesEveryCallerWithNothing) {
  run::PageBuffer buffer(1, 1);
  ASSERT_TRUE(buffer.reserve(milliseconds(0)));
  buffer.put(page("a"));
  buffer.close();
  // The page "a" is still waiting, yet a closed buffer does not hand it out.
  EXPECT_FALSE(buffer.take(milliseconds(0)));
  EXPECT_FALSE(buffer.reserve(milliseconds(0)));
}

TEST(PageBufferTest, PlacesThatWereNeverReservedAreABug) {
  // Nothing is reserved here, so put() and release() have no place to fill or give back.
  run::PageBuffer buffer(1, 1);
  EXPECT_THROW(buffer.put(page("a")), std::logic_error);
  EXPECT_THROW(buffer.release(), std::logic_error);
  EXPECT_THROW(run::PageBuffer(0, 0), std::logic_error);
}

}  // namespace
