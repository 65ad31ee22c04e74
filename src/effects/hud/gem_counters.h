#pragma once

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene.h"
#include "puzzle/rules/records.h"

namespace zembrel::effects {

// One gem target: its icon, and how many are still needed or else a check mark.
class GemCounter : public Component {
 public:
  static void Describe(Fields<GemCounter>& f);

  void Show(const std::string& gemType, int left);
  // For a gem that has arrived. They may arrive out of order, so the count never rises. Reaching 0 is celebrated.
  void RefreshGemLeftCountShow(int left);

  const std::string& GemType() const { return gemType; }
  const Ref<Image>& Icon() const { return icon; }
  // Holds the number and the check mark.
  Object& Count() const { return count->GetObject(); }

 private:
  void ShowCount(int left);

  Ref<Image> icon;
  Ref<Text> count;
  Ref<Object> check;
  Ref<Object> checkVfx;
  std::string gemType;
  int shownLeft = 0;
};

// A row with one counter for each of a level's gem targets.
class GemCounters : public Component {
 public:
  static void Describe(Fields<GemCounters>& f) { f.Add(FIELD(optionTarget)); }

  void Show(const puzzle::GemModeData& gems);
  // In the order of the targets.
  const std::vector<Ref<GemCounter>>& All() const { return counters; }
  // Whether the row stands the other way round, the first target at the right, as in a language written from right to
  // left.
  bool ReadsFromTheRight() const;

 private:
  Ref<GemCounter> optionTarget;
  std::vector<Ref<GemCounter>> counters;
};

// The picture that stands for a gem type away from the board.
Sprite GemTargetIcon(std::string_view gemType);

}  // namespace zembrel::effects
