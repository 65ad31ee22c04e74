#pragma once

#include <string>
#include <vector>

#include "engine/async/observable.h"
#include "engine/scene/component.h"

namespace zembrel {
class Button;
class Image;
class Text;
}  // namespace zembrel
namespace zembrel::services {
class MiniGame;
}

namespace zembrel::screens {

// A mini-game's row: its download bar, or once a download has failed a text that says so and offers a tap to try
// again, and once it is done the game's own info text. A game tells its level as "Level : N"; the row says that in
// the player's language, and again when the language changes.
class MiniGameListItem : public Component {
 public:
  static void Describe(Fields<MiniGameListItem>& f);

  void Init(Ref<services::MiniGame> game);
  const Ref<services::MiniGame>& Game() const { return miniGame; }
  Observable<> OnClick() const;

 private:
  void OnCreate() override;
  void OnEnable() override { RefreshInfo(); }
  void OnUpdate() override;

  void RefreshInfo();
  Task<> ShowGameInfo();

  Ref<Button> transferButton;
  Ref<Text> titleText;
  Ref<Image> icon;
  Ref<Image> poster;
  Ref<Text> levelinfo;
  Ref<Image> progress;  // Its parent is the whole bar.
  Ref<Text> progressText;
  Ref<Object> failed;  // what offers to try again
  Ref<Object> failedNote;

  Ref<services::MiniGame> miniGame;
  std::string gameInfo;    // as the game gave it
  std::string infoReader;  // the account whose info it is
};

// The registered mini-games, the one tapped last first. Each has a red dot every day until it is tapped.
//
// Fields: row (a template), content. Its object also needs a CanvasGroup and a CrossPromotePageRedDotController.
class MiniGameListView : public Component {
 public:
  static void Describe(Fields<MiniGameListView>& f);

 private:
  void OnCreate() override;
  // A new day brings the dots back whenever the page is shown again, not only when it is made.
  void OnEnable() override {
    SetOrder();
    if (!gameList.empty()) InitRedDot();
  }

  Task<> ChildOnClick(Ref<MiniGameListItem> item);
  void InitRedDot();
  void IsHideAllRedDot();
  void SetOrder();
  void SaveOrder() const;

  Ref<MiniGameListItem> row;
  Ref<Object> content;

  std::vector<Ref<MiniGameListItem>> gameList;
};

}  // namespace zembrel::screens
