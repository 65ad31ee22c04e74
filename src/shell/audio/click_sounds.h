#pragma once

#include "engine/canvas/pointer.h"
#include "engine/scene/component.h"

namespace zembrel::shell {

// Gives the button on its object this sound in place of its own, however fast it is tapped.
class BtnPlaySound : public Component {
 public:
  static void Describe(Fields<BtnPlaySound>& f) { f.Add(FIELD(soundLogicName)); }

 private:
  void OnFirstFrame() override;

  std::string soundLogicName;
};

// The same, by the clip's place in the list of clips.
class ClickAudio : public Component {
 public:
  static void Describe(Fields<ClickAudio>& f) { f.Add(FIELD(audioIndex)); }

 private:
  void OnFirstFrame() override;

  int audioIndex = 0;
};

// Plays a sound on any click on its object, which need not be a button.
class ClickPlaySound : public Component, public IClickHandler {
 public:
  static void Describe(Fields<ClickPlaySound>& f) { f.Add(FIELD(soundLogicName)); }

  void OnPointerClick(const PointerEvent& event) override;

 private:
  std::string soundLogicName;
};

}  // namespace zembrel::shell
