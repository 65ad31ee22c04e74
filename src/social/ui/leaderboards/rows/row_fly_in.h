#pragma once

#include <vector>

#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel::social {

// The base of the boards' animations: rows slide in from the right, the top one first. However an animation ends, the
// content and its rows are back in their places.
//
// Fields: content, playFlyIn (true), flyTime (0.4 s), flyInterval (30 ms), flyEase (in-out-back). Method: FlyInSetup.
class RowFlyIn : public Component {
 public:
  static void Describe(Fields<RowFlyIn>& f);

  // Moves the content out of sight until the fly-in.
  virtual void FlyInSetup();

 protected:
  void OnCreate() override { anchoredPosition = content->AnchoredPosition(); }
  void OnDisable() override { StopAnimation(); }

  // Stops the animation that is running, and gives the token for the next.
  CancellationToken RestartAnimation();
  // Ends when the last of them has set off.
  Task<> FlyInAsync(int mostRows, CancellationToken token);

  bool playFlyIn = true;
  Ref<Object> content;

 private:
  void StopAnimation();
  void RestoreContent();
  std::vector<Ref<Object>> ShownRows(int mostRows) const;

  float flyTime = 0.4f;
  int flyInterval = 30;
  Ease flyEase = Ease::InOutBack;

  Vec2 anchoredPosition{0};
  bool isParked = false;
  CancellationSource animation;
  std::vector<Tween> flights;
};

}  // namespace zembrel::social
