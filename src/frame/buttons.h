#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/assets/sprite.h"
#include "engine/canvas/pointer.h"
#include "frame/life_cycle.h"

namespace zembrel {
class Graphic;
}

namespace zembrel::frame {

class UiBtn;

// Shared by every frame button of the run.
struct ButtonSwitches {
  bool allow = true;    // every button hears taps
  bool onlyOne = true;  // one button may be held at a time
  Ref<UiBtn> uiBtnPressing;
};

// The frame's button. A press and release make a click only when the release comes within 299 ms of the press and
// less than about 3 screen points from it (the squared distance below 10). With `useBtnAnim` it dips to 0.9 and
// darkens while pressed. It can stand for a virtual key of `LogicInput`.
class UiBtn : public MyMono, public IPressHandler {
 public:
  static void Describe(Fields<UiBtn>& f);
  static ButtonSwitches& Switches();

  static constexpr std::int64_t timeLimit = 300;
  static constexpr float posLimit = 10;

  std::function<void()> click;
  std::function<void()> downAnim;
  std::function<void()> upAnim;
  std::string virtualKey;
  bool useBtnAnim = false;

  // Clicks it as a key that stands for it would, such as the back key: not while taps are off, it takes none, or a
  // finger holds a button; false then.
  bool PressByKey();

  const PointerEvent& TmpEventData() const { return tmpEventData; }
  std::int64_t TimestampForDown() const { return timestampForDown; }

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;

 protected:
  // Whether the press or release counts.
  virtual bool WhenPointerDown(const PointerEvent& event);
  virtual bool WhenPointerUp(const PointerEvent& event);
  virtual bool IsEnabled() const { return true; }

  void OnEnable() override;
  void OnDisable() override;
  // A button that is switched off, or let go while taps are off or while it does not count, no longer holds the others
  // back, nor its virtual key: a finger that went away with the button is not held down.
  virtual void LetGoOfTheHold();

 private:
  void Animate(float fromScale, float toScale, Color toColor);

  PointerEvent tmpEventData;
  std::int64_t timestampForDown = 0;
  std::int64_t timestampForUp = 0;
  Vec2 downPos{0};
  Vec2 upPos{0};
  Vec3 originSize{0};
  Color originColor = Color::Clear();
  Ref<Graphic> btnGraphic;
  bool holdsKey = false;
  // The press animation has shrunk and shaded the button, and no release has brought it back yet.
  bool pressShown = false;
};

// A button with a long press, counted in frames: `pressingStart` on the 20th frame after the press, `pressing` on every
// frame after that, and `pressingEnd` at the release, or when the button is let go of otherwise (switched off while
// held).
class UiBtnEx : public UiBtn {
 public:
  std::function<void()> pressingStart;
  std::function<void()> pressing;
  std::function<void()> pressingEnd;

  int PressingTime() const { return pressingTime; }
  bool IsPressing() const { return isPressing; }

 protected:
  bool WhenPointerDown(const PointerEvent& event) override;
  bool WhenPointerUp(const PointerEvent& event) override;
  void LetGoOfTheHold() override;

 private:
  void OnUpdate() override;
  void EndPress();

  int pressingTime = 0;
  bool isPressing = false;
};

// A long-press button that can also be dragged.
class UiBtnFull : public UiBtnEx, public IDragHandler {
 public:
  std::function<void()> draging;
  bool IsDraging() const { return isDraging; }
  Vec2 DragingPos() const { return dragingPos; }

 private:
  void OnBeginDrag(const PointerEvent&) override { isDraging = true; }
  void OnDrag(const PointerEvent& event) override;
  void OnEndDrag(const PointerEvent&) override { isDraging = false; }

  bool isDraging = false;
  Vec2 dragingPos{0};
};

// Shows one of two sprites; its owner turns it.
class UiBtn_ON_OFF : public UiBtn {
 public:
  static void Describe(Fields<UiBtn_ON_OFF>& f);

  bool IsOn() const { return isOn; }
  void SetIsOn(bool value) { isOn = value; }
  void Refresh() { isOn ? SetOn() : SetOff(); }
  void SetOn();
  void SetOff();

  Sprite spriteOn;
  Sprite spriteOff;

 private:
  bool isOn = false;
};

}  // namespace zembrel::frame
