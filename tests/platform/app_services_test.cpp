// Links handed to the system: only web and app links, never local files or something that could
// pass for an extra argument.
#include "platform/app_services.h"

#include <gtest/gtest.h>

namespace {

// An openable link needs a scheme from the accepted kinds with something after it, so "https:" and
// "://nothing" both fail. Whitespace refuses a link even under a good scheme, and FILE: in
// capitals fares no better than file:.
TEST(Links, OnlyWellFormedWebAndAppLinksAreOpened) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.com/game?id=1", true},
      {"http://example.com", true},
      {"mailto:team@example.com", true},
      {"market://details?id=com.fpsgame.mobile", true},
      {"file:///etc/passwd", false},
      {"FILE:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"--help", false},
      {"example.com", false},
      {"://nothing", false},
      {"https:", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::isOpenableUrl(c.url), c.openable) << c.url;
}

// The refused link shows up in openedUrls all the same, so that list holds what was asked for, not
// what the system opened. The message quotes the link.
TEST(Links, ARefusedLinkIsStillRecordedAndTold) {
  std::vector<std::string> told;
  platform::SdlAppServices services([&told](const std::string& m) { told.push_back(m); });
  services.openURL("file:///etc/passwd");
  EXPECT_EQ(services.openedUrls, std::vector<std::string>{"file:///etc/passwd"});
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("file:///etc/passwd"), std::string::npos);
}

}  // namespace
