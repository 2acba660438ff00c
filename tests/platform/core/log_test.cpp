/*
 * Checks that a capture records lines by level from its creation on, and that echo to standard
 * error can be switched off without affecting it.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

TEST(LogCapture, RecordsLevelsAndNests) {
  Log::SetEcho(false);
  LogCapture outer;
  Log::Info("pressed m");
  {
    LogCapture inner;
    Log::Error("Empty path. Texture won't be saved.");
    EXPECT_EQ(inner.Lines().size(), 1u);
    EXPECT_TRUE(inner.Has(Log::Level::Error, "Texture won't"));
    EXPECT_FALSE(inner.Has(Log::Level::Info, "pressed"));  // logged before it existed
  }
  Log::Info("after");
  Log::SetEcho(true);

  // The inner capture does not swallow its error: the outer one receives it too, between the two
  // Info lines.
  ASSERT_EQ(outer.Lines().size(), 3u);
  EXPECT_EQ(outer.Lines()[0].text, "pressed m");  // plain, no prefix
  EXPECT_EQ(outer.Lines()[1].level, Log::Level::Error);
  EXPECT_FALSE(outer.Has(Log::Level::Error, "pressed"));  // levels are kept apart
  EXPECT_EQ(outer.Count(Log::Level::Info), 2);
  EXPECT_EQ(outer.Count(Log::Level::Error), 1);
}

TEST(LogEcho, GoesToStandardErrorUnlessTurnedOff) {
  LogCapture capture;
  testing::internal::CaptureStderr();
  Log::Info("echoed");
  Log::SetEcho(false);
  Log::Error("silent");
  // Echo is process-wide, so it is turned back on for later tests.
  Log::SetEcho(true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "echoed\n");
  EXPECT_TRUE(capture.Has(Log::Level::Error, "silent"));  // still recorded while echo is off
}
