/*
 * Runs the two programs as child processes and checks what a shell sees of them: printed lines and
 * exit status. RunProgram serves runs that need no input, while the driver tests hold the process
 * themselves, write the commands, and match the replies by their order.
 */
#include "engine/host/data_folder.h"
#include "os/child_process.h"
#include "os/temp_folder.h"
#include "support/scoped_environment.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Outcome {
  int status = 0;
  std::vector<std::string> lines;
};

// Error output is merged into the normal output, so a test that matches the whole list also
// notices a stray line on either stream.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  os::ChildProcess process(program, arguments, {.errorsWithOutput = true});
  Outcome outcome{process.Wait()};
  while (const std::optional<std::string> line = process.ReadLine()) {
    outcome.lines.push_back(*line);
  }
  return outcome;
}

TEST(CommandLine, WhatStopsTheGameIsOneClearLineAndAFailingStatus) {
  // Without these three variables there is no display to find even on a desktop machine, which the
  // "no display" case needs.
  const test::ScopedEnvironment x11("DISPLAY", nullptr);
  const test::ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  const test::ScopedEnvironment forced("SDL_VIDEODRIVER", nullptr);
  const os::TempFolder temp;
  // Stays open through the loop, so the program given the same folder finds it in use.
  const DataFolder busy(temp.Path() / "busy");
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    std::string complaint;
  } cases[] = {
      {"zembrel", {"--colour"}, "--colour"},
      {"zembrel", {"--server", "example.org"}, "must start with ws://"},
      {"zembrel", {"--data", "/proc/zembrel"}, "cannot write to the data folder /proc/zembrel"},
      {"zembrel", {"--data", busy.Path()}, "another copy of the game"},
      {"zembrel", {"--data", temp.Path() / "free"}, "no display"},
      {"zembrel-drive", {"--now", "yesterday"}, "'yesterday' is not a time"},
      {"zembrel-drive", {"--scene", "nowhere"}, R"(no scene "nowhere"; choose one of: boot, )"},
  };
  for (const auto& [program, arguments, complaint] : cases) {
    const Outcome outcome = RunProgram(program, arguments);
    EXPECT_THAT(outcome.status, testing::AnyOf(1, 2)) << complaint;
    // One matcher in ElementsAre means exactly one line: a second message fails the test as surely
    // as a wrong one.
    EXPECT_THAT(outcome.lines, ElementsAre(HasSubstr(complaint)));
  }
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
  const Outcome version = RunProgram("zembrel", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.lines, ElementsAre(testing::MatchesRegex("zembrel [0-9.]+")));
  EXPECT_THAT(RunProgram("zembrel", {"--help"}).lines, testing::Contains(HasSubstr("--data DIR")));
}

TEST(CommandLine, TheDriverAnswersEveryCommandAndRemembersAFailure) {
  os::ChildProcess driver("zembrel-drive", {"--scene", "none", "--now", "2026-03-02T09:00:00Z"});
  // The comment and the blank line get no reply, so these six lines bring four, and the first read
  // below answers "wait soon".
  for (const char* line : {"# a comment", "", "wait soon", "drag Tile 1", "away 3600", "now"}) {
    driver.WriteLine(line);
  }
  EXPECT_THAT(driver.ReadLine().value(), testing::StartsWith(R"({"ok":false,"error":)"));
  EXPECT_EQ(driver.ReadLine(), R"({"ok":false,"error":"usage: drag PATH DX DY"})");
  EXPECT_EQ(driver.ReadLine(), R"({"ok":true,"value":null})");
  // 09:00 from --now plus the 3600 seconds away.
  EXPECT_THAT(driver.ReadLine().value(), HasSubstr("2026-03-02T10:00:00"));
  // The last two commands succeeded, yet the earlier failures still set the status.
  EXPECT_EQ(driver.Wait(), 1);
  EXPECT_EQ(RunProgram("zembrel-drive", {"--scene", "none"}).status, 0);
}

// A run that fails says why in the last line of its log, so that whoever reads only the log is never left guessing.
TEST(CommandLine, AFailingRunEndsWithALineOfTheLogThatSaysWhy) {
  const struct {
    std::vector<const char*> script;
    const char* why;  // empty for a run that succeeds
  } cases[] = {
      {{"wait 1", "drag Tile 1", "now"}, "Failing: a command failed (drag Tile 1: usage: drag PATH DX DY)"},
      {{"drag Tile 1", "wait soon", "wait 1"},
       "Failing: 2 commands failed, the first (drag Tile 1: usage: drag PATH DX DY)"},
      {{"wait 1"}, ""},
  };
  for (const auto& c : cases) {
    os::ChildProcess driver("zembrel-drive", {"--scene", "none"}, {.errorsWithOutput = true});
    for (const char* line : c.script) driver.WriteLine(line);
    const int status = driver.Wait();
    std::vector<std::string> lines;
    while (const std::optional<std::string> line = driver.ReadLine()) lines.push_back(*line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(status, *c.why ? 1 : 0) << c.why;
    if (*c.why) {
      // The summary has to come last and quotes the first failure in script order: in the second
      // case the drag, not the later "wait soon".
      EXPECT_THAT(lines.back(), HasSubstr(c.why));
    } else {
      EXPECT_THAT(lines, testing::Not(testing::Contains(HasSubstr("Failing"))));
    }
  }
}

}  // namespace
}  // namespace zembrel
