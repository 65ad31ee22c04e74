/*
 * Checks how settings text is parsed into typed values, and that errors point to the line at
 * fault.
 */
#include "engine/host/settings_file.h"

#include "engine/core/errors.h"

namespace zembrel {
namespace {

TEST(SettingsFile, ReadsTypedValuesUnderHeadings) {
  // Only the first "=" splits a line, a "#" inside a value belongs to it, and a heading is put
  // before its keys with a dot.
  const SettingsFile file("a.ini", "# note\r\nurl = https://a.example/?k=v#top\r\n\n[ads]\ndelay=0.5\nids = x, y\n");
  EXPECT_EQ(file.String("url"), "https://a.example/?k=v#top");
  EXPECT_EQ(file.Float("ads.delay"), 0.5f);
  EXPECT_THAT(file.List("ads.ids"), testing::ElementsAre("x", "y"));
}

TEST(SettingsFile, EveryMistakeNamesTheFileAndLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"n = 1\n\noops\n", "a.ini:3: expected"},
      {"n = 1\nn = 2\n", "a.ini:2: n is already set on line 1"},
      {"\nn = 10s\n", "a.ini:2: n must be a whole number"},
      {"n = 99999999999\n", "a.ini:1: n must be a whole number"},
      {"[other]\nn = 1\n", "a.ini:2: the file ends without setting n"},
  };
  for (const auto& [text, message] : cases) {
    // Parsing and reading are both inside the lambda, since the message may come from either.
    EXPECT_THAT([&] { SettingsFile("a.ini", text).Int("n"); },
                testing::ThrowsMessage<DataError>(testing::StartsWith(message)));
  }
}

}  // namespace
}  // namespace zembrel
