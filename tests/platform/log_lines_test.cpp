/*
 * Writes to a stream over a line-collecting buffer and checks when text reaches the callback: at a
 * line break, at a flush, or when the buffer is destroyed.
 */
#include "platform/log_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(LineSinkBuf, HandsOnEveryWholeLineAndTheRestAtAFlush) {
  std::vector<std::string> lines;
  {
    platform::LineSinkBuf buf([&](const std::string& l) { lines.push_back(l); });
    std::ostream err(&buf);
    err << "fps-game: scenes/x.json: cannot open the file\n"
        << "two " << 2 << '\n'
        << '\n';
    EXPECT_EQ(lines.size(), 2u);  // an empty line is nothing to log
    err << "no line break yet";
    EXPECT_EQ(lines.size(), 2u);
    err << std::flush;
    // No break or flush follows, so only the buffer's destruction at the block's end can deliver
    // this.
    err << "left at the end";
  }
  EXPECT_THAT(lines, ::testing::ElementsAre("fps-game: scenes/x.json: cannot open the file",
                                            "two 2", "no line break yet", "left at the end"));
}

}  // namespace
