#include "drive/driver.h"

#include <fmt/ranges.h>

#include <iomanip>
#include <nlohmann/json.hpp>

#include "drive/triples.h"
#include "engine/assets/assets.h"
#include "engine/canvas/text.h"
#include "engine/core/errors.h"
#include "engine/core/unicode.h"
#include "engine/host/application.h"
#include "launch/launch.h"

namespace zembrel::drive {
namespace {

Json Help(const Call&);

std::vector<Command> AllCommands() {
  std::vector<Command> all = {{"help", "", "lists the commands", Help}};
  for (const auto topic : {TimeCommands, ScreenCommands, InputCommands, PanelCommands, BoardCommands, ServiceCommands,
                           PileCommands, TripleCommands, TowerCommands}) {
    std::ranges::copy(topic(), std::back_inserter(all));
  }
  return all;
}

std::string Usage(const Command& command) { return Trim(fmt::format("{} {}", command.name, command.parameters)); }

Json Help(const Call&) {
  Json help;
  for (const Command& command : AllCommands()) {
    help[Usage(command)] = command.help;
  }
  return help;
}

std::vector<std::string> ReadArguments(const Command& command, const std::string& rest) {
  const std::vector<std::string> parameters = Split(command.parameters, ' ', EmptyParts::Drop);
  std::vector<std::string> arguments;
  if (parameters.size() == 1 && !rest.empty() && !rest.starts_with('"')) {
    arguments.push_back(rest);
  } else {
    std::istringstream words(rest);
    for (std::string word; words >> std::quoted(word);) {
      arguments.push_back(word);
    }
  }
  const auto required = std::ranges::count_if(parameters, [](const std::string& name) { return name[0] != '['; });
  if (std::ssize(arguments) < required || arguments.size() > parameters.size()) {
    throw InvalidArgument("usage: " + Usage(command));
  }
  return arguments;
}

// With no scene there is no localization service.
void ShowKeysInEnglish() {
  const Json texts = Shared<Assets>().ReadJson("lang/localization_EN.json");
  Shared<TextLanguage>().Set("EN", [texts](const std::string& key) { return texts.value(key, "@" + key); });
}

}  // namespace

void StartScene(headless::HeadlessHost& host) {
  if (Shared<LaunchOptions>().scene == kNoScene) {
    ShowKeysInEnglish();
  } else {
    launch::Launch();
  }
  host.Frames();
}

Json RunCommand(headless::HeadlessHost& host, const std::string& line) {
  const std::string name = line.substr(0, line.find(' '));
  const std::vector<Command> commands = AllCommands();
  const auto command = std::ranges::find(commands, name, &Command::name);
  if (command == commands.end()) {
    throw InvalidArgument(fmt::format("there is no command '{}'; try help", name));
  }
  return command->run({host, ReadArguments(*command, Trim(line.substr(name.size())))});
}

ScriptOutcome RunScript(headless::HeadlessHost& host, std::istream& input, std::ostream& output) {
  ScriptOutcome outcome;
  for (std::string rawLine;;) {
    // Looked at before the next line is read: a client that keeps the input open and waits for the game to end must
    // not have to send a line of its own first.
    if (Shared<Application>().quitRequested) {
      outcome.quitByItself = true;
      break;
    }
    if (!std::getline(input, rawLine)) break;
    const std::string line = Trim(rawLine);
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    Json answer;
    try {
      const Json value = RunCommand(host, line);
      answer = {{"ok", true}, {"value", value}};
    } catch (const std::exception& error) {
      answer = {{"ok", false}, {"error", error.what()}};
      if (outcome.failedCommands++ == 0) outcome.firstFailure = fmt::format("{}: {}", line, error.what());
    }
    output << answer.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) << std::endl;
  }
  return outcome;
}

std::string WhyTheRunFailed(const ScriptOutcome& script, bool saved, int unhandledErrors) {
  std::vector<std::string> causes;
  if (script.failedCommands == 1) causes.push_back(fmt::format("a command failed ({})", script.firstFailure));
  if (script.failedCommands > 1) {
    causes.push_back(fmt::format("{} commands failed, the first ({})", script.failedCommands, script.firstFailure));
  }
  if (unhandledErrors == 1) causes.emplace_back("a task ended in an unhandled error");
  if (unhandledErrors > 1) causes.push_back(fmt::format("{} tasks ended in unhandled errors", unhandledErrors));
  if (!saved) causes.emplace_back("a file could not be saved");
  return causes.empty() ? "" : fmt::format("Failing: {}", fmt::join(causes, "; "));
}

}  // namespace zembrel::drive
