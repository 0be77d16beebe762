/*
 * Posts insets from a second thread and checks that the reader gets the last post once, with its
 * values forced into range.
 */
#include "platform/safe_area_inbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

TEST(SafeAreaInbox, InsetsPostedOnAnotherThreadAreTakenOnceAndKeptInRange) {
  engine::SafeArea taken;
  while (platform::takePostedSafeArea(taken)) {
  }
  EXPECT_FALSE(platform::takePostedSafeArea(taken));
  std::thread java([] {
    platform::postSafeArea({90, 0, 10, 20});
    platform::postSafeArea({120, -5, NAN, 1e9f});  // the last one counts
  });
  // Joining first guarantees both posts are finished before the take.
  java.join();
  ASSERT_TRUE(platform::takePostedSafeArea(taken));
  EXPECT_EQ(taken.left, 120);
  EXPECT_EQ(taken.right, 0);
  EXPECT_EQ(taken.top, 0);
  EXPECT_EQ(taken.bottom, 100000);
  EXPECT_FALSE(platform::takePostedSafeArea(taken));
}

}  // namespace
