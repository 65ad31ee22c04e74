#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel {
class InputField;
class Text;
}  // namespace zembrel

namespace zembrel::launch {

// The developer's panel, there only with --dev. Each button exercises one feature out of its normal flow.
class GameTest : public Component {
 public:
  static void Describe(Fields<GameTest>& f);

 private:
  using Action = std::function<Task<>()>;

  void OnCreate() override;
  void AddButton(const std::string& name, Action action);
  Task<> Run(std::string name, Action action);
  void TogglePanel();

  Task<> Open(std::string panelName);
  Task<> ToPanelAdventureOver(bool isGemLevel);
  Task<> DownloadTest();
  Task<> MiniGameTest();
  Task<> AnimationTest();
  Task<> RTLTest();
  Task<> TestClan();

  Ref<Object> panel;
  Ref<Object> buttonTemplate;
  Ref<InputField> inputFiled;  // A user id, a name to search for, or a number of places.
  Ref<Text> status;
  Ref<Object> testUI;  // Holds the right-to-left samples "1", "2" and "3".
  std::string testUserId;
  std::string debugLeaderboard;  // A panel's name.

  std::optional<std::vector<std::string>> clanNames;
};

}  // namespace zembrel::launch
