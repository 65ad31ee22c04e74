#pragma once

#include <functional>

#include "engine/async/ref.h"

namespace zembrel {
class Image;
}

namespace zembrel::ui {

class UIPanel;

// Tweens that a stack lends to panels without an animator of their own, and to dialog masks. Each calls `complete`, if
// there is one, at its end.
class DefaultAnimation {
 public:
  using Callback = std::function<void()>;

  virtual ~DefaultAnimation() = default;
  virtual void PlayEnterAnim(Ref<UIPanel> panel, Callback complete) = 0;
  virtual void PlayExitAnim(Ref<UIPanel> panel, Callback complete) = 0;
  virtual void PlayDialogMaskEnterAnim(Ref<Image> mask, Callback complete) = 0;
  virtual void PlayDialogMaskExitAnim(Ref<Image> mask, Callback complete) = 0;
};

}  // namespace zembrel::ui
