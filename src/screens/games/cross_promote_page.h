#pragma once

#include <vector>

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"

namespace zembrel {
class Button;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::screens {

struct CrossPromoteData;

// A sister game's row, which opens its store page.
//
// Fields: transferButton, titleText, icon, poster, and any number of pictures. The last serves every other title.
class CrossPromoteListItem : public Component {
 public:
  struct Pictures {
    static void Describe(Fields<Pictures>& f);

    std::string title;
    Sprite icon;
    Sprite poster;
  };

  static void Describe(Fields<CrossPromoteListItem>& f);

  void Init(const CrossPromoteData& data);

 private:
  void OnTransferButtonClicked() const;
  void SelectPosterAndIcon(const std::string& title);

  Ref<Button> transferButton;
  Ref<Text> titleText;
  Ref<Image> icon;
  Ref<Image> poster;
  std::vector<Pictures> pictures;

  std::string targetURL;
  bool listening = false;
};

// Whether a sister game is one of the mini-games played here, which then has a row of its own instead.
bool IsPlayableHere(const CrossPromoteData& game);

// Lists the three sister games, less those that are played here. Fields: row (a template), content.
class CrossPromotePage : public Component {
 public:
  static void Describe(Fields<CrossPromotePage>& f);

 private:
  void OnCreate() override { GenerateItems(); }
  void GenerateItems();

  Ref<CrossPromoteListItem> row;
  Ref<Object> content;
};

}  // namespace zembrel::screens
