#pragma once

#include "engine/scene/component.h"

namespace zembrel {

// Fades, or takes out of play, its object and everything below it. Nested groups multiply.
//
// Fields: alpha (1), interactable (true; controls below refuse input, but still stop it), blocksRaycasts (true; when
// false, pointers pass through).
class CanvasGroup : public Component {
 public:
  static void Describe(Fields<CanvasGroup>& f);
  // Whether no enabled group on or above the object forbids input.
  static bool AllowsInteraction(const Object& object);

  float Alpha() const { return alpha; }
  void SetAlpha(float value);
  bool Interactable() const { return interactable; }
  void SetInteractable(bool value) { interactable = value; }
  bool BlocksRaycasts() const { return blocksRaycasts; }
  void SetBlocksRaycasts(bool value);

 private:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Cuts the graphics on and below its object, and their hit areas, to its rectangle (when turned: the box around it).
//
// Fields: padding ("x y"; a positive one makes the visible area larger).
class ClipMask : public Component {
 public:
  static void Describe(Fields<ClipMask>& f) { f.Add(FIELD(padding)); }

  void SetPadding(Vec2 value);
  // Hides a further strip of that height along the bottom.
  void SetBottomInset(float value);
  Rect LocalArea() const;

 private:
  Vec2 padding{0};
  float bottomInset = 0;
};

}  // namespace zembrel
