#pragma once

#include "engine/canvas/image.h"
#include "engine/scene/event.h"
#include "social/ui/core/list_item.h"

namespace zembrel::social {

// The look that marks a row as the player's own, whatever the row holds.
class Highlightable {
 public:
  virtual ~Highlightable() = default;

  bool IsHighlight() const { return background && background->GetSprite() == bgHighlightSprite; }
  void SetHighlight(bool value) {
    Dress(background, bgNormalSprite, bgHighlightSprite, value);
    Dress(scoreBackground, scoreBgNormalSprite, scoreBgHighlightSprite, value);
    onHighlightChanged.Emit(value);
  }

  // Raised by every `SetHighlight`.
  Event<bool> onHighlightChanged;

 protected:
  Ref<Image> background;
  Ref<Image> scoreBackground;
  Sprite bgHighlightSprite;
  Sprite scoreBgHighlightSprite;
  Sprite bgNormalSprite;
  Sprite scoreBgNormalSprite;

 private:
  static void Dress(const Ref<Image>& image, Sprite& normal, const Sprite& highlighted, bool isHighlight) {
    if (!image) return;
    if (!normal) normal = image->GetSprite();
    image->SetSprite(isHighlight ? highlighted : normal);
  }
};

// A row of a board.
//
// Fields: background and bgHighlightSprite; scoreBackground and scoreBgHighlightSprite (optional); bgNormalSprite and
// scoreBgNormalSprite (by default what the images show at first); onHighlightChanged.
template <class T>
class LeaderboardListItem : public ListItem<T>, public Highlightable {
 public:
  static void Describe(Fields<LeaderboardListItem>& f) {
    f.Add(FIELD(background))
        .Add(FIELD(scoreBackground))
        .Add(FIELD(bgHighlightSprite))
        .Add(FIELD(scoreBgHighlightSprite))
        .Add(FIELD(bgNormalSprite))
        .Add(FIELD(scoreBgNormalSprite))
        .Add(FIELD(onHighlightChanged));
  }
};

// Draws the row again, at a rank that counts from 1.
inline void ShowRank(Ref<Object> row, int rank) { row->Get<BaseListItem>()->RefreshAt(rank - 1); }

}  // namespace zembrel::social
