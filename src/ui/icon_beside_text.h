#pragma once

#include "engine/canvas/text.h"
#include "engine/scene/scene.h"

namespace zembrel::ui {

// An icon that stands beside a label, as a star before a score, and gives the label its room whenever the label's text
// would not fit beside it even at its least size: the icon is then hidden and the label's left inset becomes its right
// one. A text that fits beside the icon puts both back.
//
// Fields: label, icon. The label's two insets, as it first stood, are fields too, so that a copy of a row whose label
// had taken the icon's room still knows where the icon ends.
class IconBesideText : public Component {
 public:
  static void Describe(Fields<IconBesideText>& f) {
    f.Add(FIELD(label)).Add(FIELD(icon)).Add(FIELD(narrowLeft)).Add(FIELD(wideLeft)).Add(FIELD(measured));
  }

 private:
  void OnFirstFrame() override;
  void OnLateUpdate() override;

  Ref<Text> label;
  Ref<Object> icon;
  float narrowLeft = 0;
  float wideLeft = 0;
  bool measured = false;
  std::string fitted;
};

}  // namespace zembrel::ui
