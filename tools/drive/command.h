#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/date_time.h"
#include "headless/headless_host.h"

namespace zembrel::drive {

using Json = nlohmann::ordered_json;

// What a command is given. The number of arguments has been checked against its parameters.
struct Call {
  // The empty text for an optional argument that was left out.
  std::string Text(std::size_t index) const { return index < arguments.size() ? arguments[index] : ""; }
  // Both throw `InvalidArgument` on anything else.
  float Number(std::size_t index) const;
  int Int(std::size_t index) const;

  headless::HeadlessHost& host;
  std::vector<std::string> arguments;
};

// Throws `InvalidArgument` unless the text is an ISO 8601 time.
DateTime ParseTime(const std::string& text);

struct Command {
  std::string_view name;
  // As in "PATH DX DY" or "[PATH]". A sole parameter takes the rest of the line, blanks and all.
  std::string_view parameters;
  std::string_view help;
  // Gives the answer's value, and fails by throwing.
  Json (*run)(const Call&);
};

// One file for each topic; driver.cpp joins them.
std::vector<Command> TimeCommands();
std::vector<Command> ScreenCommands();
std::vector<Command> InputCommands();
std::vector<Command> PanelCommands();
std::vector<Command> BoardCommands();
std::vector<Command> ServiceCommands();
std::vector<Command> PileCommands();
std::vector<Command> TowerCommands();

}  // namespace zembrel::drive
