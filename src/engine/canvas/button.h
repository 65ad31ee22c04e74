#pragma once

#include <string>

#include "engine/canvas/control.h"
#include "engine/scene/event.h"

namespace zembrel {

// The names of the sounds that buttons ask for (`Shared<ButtonSounds>()`). The game's audio service plays them.
struct ButtonSounds {
  Subject<std::string> requested;
};

// Needs a graphic on or below its object to be hit.
//
//   closeBtn->onClick.Subscribe(this, [this] { return Close(); });
//
// Fields, with those of Control: onClick, sound ("Button_UIClick"; empty for a silent button or one whose handler plays
// its own).
class Button : public Control, public IClickHandler {
 public:
  static void Describe(Fields<Button>& f);

  // What a tap does; nothing unless it takes input.
  void Click();
  void SetSound(std::string name) { sound = std::move(name); }

  void OnPointerClick(const PointerEvent& event) override { Click(); }

  Event<> onClick;

 protected:
  // Between the sound and `onClick`.
  virtual void OnClicked() {}

 private:
  std::string sound = "Button_UIClick";
};

}  // namespace zembrel
