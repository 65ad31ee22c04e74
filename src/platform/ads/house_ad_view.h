#pragma once

#include "engine/scene/component.h"

namespace zembrel {
class CanvasGroup;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::platform {

// The root of a house ad's template: it advertises one of the game's own modes.
class HouseAdView : public Component {
 public:
  static void Describe(Fields<HouseAdView>& f);
  // A new root of the scene, showing the next ad in turn.
  static Ref<HouseAdView> Open(std::string_view templateName);

  // In screen units.
  void SetArea(const Rect& area);
  // Held at a point of the ad's canvas, from (0, 0) at its bottom left to (1, 1) at its top right, whatever the
  // screen's shape: the same point of the ad lies there, moved by `offset`. The canvas is the interface area, so on a
  // phone the whole screen, and on a screen wider than the reference its middle.
  void SetArea(Vec2 anchor, Vec2 offset, Vec2 size);

  Ref<Object> slot;
  Ref<Image> background;
  Ref<Text> title;
  Ref<Text> body;
  Ref<Image> progress;  // Full-screen ads only.

 private:
  void OnCreate() override;
  void OnUpdate() override;
  void StepAsideFromControls();

  Ref<Image> icon;
  Ref<CanvasGroup> stepsAside;  // If set, it is transparent while the slot lies over a control.
  double nextCheck = 0;
};

}  // namespace zembrel::platform
