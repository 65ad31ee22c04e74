#pragma once

#include <iosfwd>
#include <string>

#include "drive/command.h"

// The game without a window, driven by one-line commands. docs/driver.md lists them.
namespace zembrel::drive {

// With this as its scene the driver starts nothing, which leaves an empty screen for `show`.
inline constexpr std::string_view kNoScene = "none";

// Starts the scene that the launch options name, and runs its first frame.
void StartScene(headless::HeadlessHost& host);

// Runs one command and gives its value. Throws when it fails.
Json RunCommand(headless::HeadlessHost& host, const std::string& line);

struct ScriptOutcome {
  int failedCommands = 0;
  std::string firstFailure;   // the command and its error
  bool quitByItself = false;  // the game quit before the input ended; what else came is not read
};

// Answers each command of the input with one line of JSON, until the input ends or the game quits. Blank lines and
// lines that start with # get no answer.
ScriptOutcome RunScript(headless::HeadlessHost& host, std::istream& input, std::ostream& output);

// Why a run ends with a failing status, in a sentence; empty when it does not.
std::string WhyTheRunFailed(const ScriptOutcome& script, bool saved, int unhandledErrors);

}  // namespace zembrel::drive
