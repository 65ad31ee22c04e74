#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/panels.h"
#include "engine/scene/world.h"
#include "launch/game_manager.h"
#include "ui/ui_stack.h"

namespace zembrel::drive {
namespace {

// The loading screen still covers the first panel for a moment after that has entered.
bool StackTakesInput() {
  const auto game = World::Current().FindComponent<launch::GameManager>();
  return (!game || game->IsStarted()) && FrontStack() && FrontStack()->IsInteractable();
}

Json Top(const Call&) { return TopPanel() ? Json(TopPanelName()) : Json(); }

Json Until(const Call& call) {
  const std::string name = call.Text(0);
  if (!call.host.RunUntil([&] { return TopPanel() && TopPanelName() == name && StackTakesInput(); })) {
    throw TimedOut(fmt::format("{} is not on top and taking input after {} s; the top panel is '{}'", name,
                               headless::HeadlessHost::kPatience, TopPanelName()));
  }
  return name;
}

Json Push(const Call& call) {
  const std::string panel = call.Text(0);
  if (!call.host.RunUntil(StackTakesInput)) {
    throw InvalidOperation("there is no panel stack that takes input");
  }
  const auto opening = FrontStack()->PushAsync(panel, /*disableUnderPanel=*/false);
  if (!call.host.RunUntil([&] { return opening.IsDone(); })) {
    throw TimedOut(panel + " has not finished entering");
  }
  opening.Result();
  return Top(call);
}

}  // namespace

std::vector<Command> PanelCommands() {
  return {
      {"top", "", "the top panel's name", Top},
      {"until", "PANEL", "lets time pass until that panel is on top and takes input, at most 60 s", Until},
      {"push", "PANEL", "opens a panel by name, with no argument", Push},
  };
}

}  // namespace zembrel::drive
