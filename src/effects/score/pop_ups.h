#pragma once

#include "effects/score/sprite_font.h"
#include "engine/canvas/canvas_group.h"
#include "engine/scene/scene.h"

// Each of these is made for one showing, and destroys itself when its task ends. So one never cuts another short.
namespace zembrel::effects {

// A score with a word above it.
class ScorePopUp : public Component {
 public:
  static void Describe(Fields<ScorePopUp>& f);

  // Also moves it sideways as far as it takes to keep the word inside its parent.
  void Write(const Glyphs& score, const Glyphs& word);

  // Pops up; the score flies to `scoreTarget`, and the word fades.
  Task<> PopAndFly(Ref<Object> scoreTarget);
  // Swells slowly, stands and goes.
  Task<> Swell();

 private:
  Ref<Object> scoreRow;
  Ref<CanvasGroup> wordRow;
  float wordSize = 1;
};

// The word "Combo", with the count from 2 on.
class ComboBadge : public Component {
 public:
  static void Describe(Fields<ComboBadge>& f);

  Task<> Show(int combo);

 private:
  Ref<Object> txtCombo;
  Ref<Object> parentCount;
};

}  // namespace zembrel::effects
