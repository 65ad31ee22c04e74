#pragma once

#include "engine/scene/component.h"
#include "puzzle/rules/records.h"

namespace zembrel::screens {

// The result of a gem level: each kind of gem with a check mark, or with how many are missing.
//
// Fields: textCollection (the caption), uisCollection (the row), option (a template with the children Gem, Left,
// Check).
class GemResultView : public Component {
 public:
  static void Describe(Fields<GemResultView>& f);

  Task<> PlayWin(puzzle::GemModeData gems, CancellationToken token);
  Task<> PlayLose(puzzle::GemModeData gems, CancellationToken token);

 private:
  Ref<Object> AddOption(const std::string& gemType);
  void FitRow();

  Ref<Object> textCollection;
  Ref<Object> uisCollection;
  Ref<Object> option;
  // The row's own width, which the cards may not pass.
  std::optional<float> room;
};

}  // namespace zembrel::screens
