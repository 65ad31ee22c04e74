#pragma once

#include <nlohmann/json.hpp>

#include "drive/driver.h"
#include "drive/panels.h"
#include "support/engine/engine_test.h"
#include "support/journey/saved_games.h"

namespace zembrel::test {

using drive::Json;

// The whole game in this process, played through the driver's commands, with everything `Shared` within reach.
//
//   Shared<LaunchOptions>().dev = true;                    // options, files and settings come first
//   Shared<DataFolder>().Write("gameData.json", saved);
//   Start("HomePanel");
//   Tap("Settings");
//   Until("SettingsPanel");
//   Restart("HomePanel");
//   EXPECT_EQ(Drive("db users/{}/level", Uid()), 3);
class JourneyTest : public EngineTest {
 public:
  // Launches the game, and plays on until that panel takes input if one is named.
  void Start(const std::string& firstPanel = {});
  // The same for a player who is past the tutorial, up to the home screen.
  void StartAtHome();
  // Quits as a player would and launches again on the same data folder.
  void Restart(const std::string& firstPanel = {});

  // Runs a command of the driver and gives its value. One that fails throws, which fails the test.
  template <class... Args>
  Json Drive(fmt::format_string<Args...> command, Args&&... args) {
    return drive::RunCommand(GetHost(), fmt::format(command, std::forward<Args>(args)...));
  }

  void Until(const std::string& panel) { Drive("until {}", panel); }
  std::string Top() const { return drive::TopPanelName(); }
  std::string Uid() { return Drive("uid"); }
  // The first active component of that class: a panel, a manager.
  template <class T>
  Ref<T> The() const {
    return World::Current().FindComponent<T>();
  }
};

}  // namespace zembrel::test
