#include "frame/buttons.h"

#include <chrono>
#include <utility>

#include "engine/async/scheduler.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "frame/logic_input.h"
#include "frame/my_async.h"
#include "frame/scope.h"
#include "ui/stepped_animations.h"

namespace zembrel::frame {

namespace {

constexpr float kPressedScale = 0.9f;
constexpr float kPressedShade = 0.9f;
constexpr float kAnimationSeconds = 0.1f;
constexpr std::int64_t kLongestClick = 299;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Time::Now().time_since_epoch()).count();
}

// The scale goes on its own; the task ends with the colour, or with the scale when there is nothing to colour (its
// end stops the source they share).
Task<> PressAnimation(Ref<Object> target, Vec3 originSize, float fromScale, float toScale, Ref<Graphic> graphic,
                      Color toColor, CancellationSource source) {
  const ui::SteppedAnimation scale = ui::ExpandOnce(target, originSize, fromScale, toScale, kAnimationSeconds, source);
  if (graphic) {
    co_await ui::UiColoring(graphic, toColor, kAnimationSeconds, source);
  } else {
    co_await scale;
  }
}

}  // namespace

ZEMBREL_COMPONENT(UiBtn);

void UiBtn::Describe(Fields<UiBtn>& f) { f.Base<MyMono>().Add(FIELD(virtualKey)).Add(FIELD(useBtnAnim)); }

ButtonSwitches& UiBtn::Switches() { return Shared<ButtonSwitches>(); }

void UiBtn::OnPointerDown(const PointerEvent& event) {
  tmpEventData = event;
  if (!Switches().allow) return;
  if (useBtnAnim) {
    if (originColor.a == 0) {
      btnGraphic = GetObject().GetInChildren<Graphic>(Inactive::Include);
      if (btnGraphic) originColor = btnGraphic->GetColor();
    }
    if (originSize.x == 0) originSize = GetObject().LocalScale();
    const Color dark{originColor.r * kPressedShade, originColor.g * kPressedShade, originColor.b * kPressedShade,
                     originColor.a};
    Animate(1, kPressedScale, dark);
    pressShown = true;
  }
  WhenPointerDown(event);
  if (!virtualKey.empty()) {
    LogicInput::Its().PressUiKey(virtualKey);
    holdsKey = true;
  }
}

void UiBtn::OnPointerUp(const PointerEvent& event) {
  tmpEventData = event;
  if (!Switches().allow) {
    // Taps went off while it was held: no click, but the button does not stay pressed to the eye.
    if (std::exchange(pressShown, false)) Animate(kPressedScale, 1, originColor);
    return LetGoOfTheHold();
  }
  pressShown = false;
  if (useBtnAnim && originSize.x != 0) Animate(kPressedScale, 1, originColor);
  WhenPointerUp(event);
  if (!virtualKey.empty()) LogicInput::Its().ReleaseUiKey(virtualKey);
  holdsKey = false;
}

void UiBtn::Animate(float fromScale, float toScale, Color toColor) {
  const Ref<Object> target(&GetObject());
  MyAsync::Its()
      .StartDebouncing(
          std::to_string(reinterpret_cast<std::uintptr_t>(this)),
          [target, size = originSize, fromScale, toScale, graphic = btnGraphic, toColor](CancellationSource source) {
            return PressAnimation(target, size, fromScale, toScale, graphic, toColor, source);
          })
      .Forget();
}

bool UiBtn::PressByKey() {
  const ButtonSwitches& switches = Switches();
  if (!switches.allow || !click || !IsRunning() || !IsEnabled()) return false;
  if (switches.onlyOne && switches.uiBtnPressing) return false;
  click();
  return true;
}

bool UiBtn::WhenPointerDown(const PointerEvent& event) {
  if (!IsEnabled()) return false;
  ButtonSwitches& switches = Switches();
  if (switches.onlyOne) {
    if (switches.uiBtnPressing) return false;
    switches.uiBtnPressing = Ref<UiBtn>(this);
  }
  if (downAnim) downAnim();
  timestampForDown = NowMs();
  downPos = event.position;
  return true;
}

bool UiBtn::WhenPointerUp(const PointerEvent& event) {
  if (!IsEnabled()) {
    LetGoOfTheHold();
    return false;
  }
  ButtonSwitches& switches = Switches();
  if (switches.onlyOne) {
    if (!switches.uiBtnPressing || switches.uiBtnPressing.Get() != this) return false;
    switches.uiBtnPressing = {};
  }
  if (upAnim) upAnim();
  timestampForUp = NowMs();
  upPos = event.position;
  if (timestampForUp - timestampForDown > kLongestClick) return true;
  const Vec2 moved = upPos - downPos;
  if (moved.x * moved.x + moved.y * moved.y < posLimit && click) click();
  return true;
}

void UiBtn::LetGoOfTheHold() {
  ButtonSwitches& switches = Switches();
  if (switches.uiBtnPressing.Get() == this) switches.uiBtnPressing = {};
  if (std::exchange(holdsKey, false) && !virtualKey.empty()) LogicInput::Its().ReleaseUiKey(virtualKey);
}

void UiBtn::OnEnable() {
  pressShown = false;
  if (!useBtnAnim) return;
  if (originColor.a != 0 && btnGraphic) btnGraphic->SetColor(originColor);
  if (originSize.x != 0) GetObject().SetLocalScale(originSize);
}

void UiBtn::OnDisable() { LetGoOfTheHold(); }

ZEMBREL_COMPONENT(UiBtnEx);

bool UiBtnEx::WhenPointerDown(const PointerEvent& event) {
  const bool accepted = UiBtn::WhenPointerDown(event);
  if (accepted) pressingTime = 1;
  return accepted;
}

bool UiBtnEx::WhenPointerUp(const PointerEvent& event) {
  const bool accepted = UiBtn::WhenPointerUp(event);
  if (accepted) EndPress();
  return accepted;
}

// The release never comes to a button switched off while held, nor counts while taps are off: the long press ends.
void UiBtnEx::LetGoOfTheHold() {
  UiBtn::LetGoOfTheHold();
  EndPress();
}

void UiBtnEx::EndPress() {
  pressingTime = 0;
  if (std::exchange(isPressing, false) && pressingEnd) pressingEnd();
}

void UiBtnEx::OnUpdate() {
  constexpr int kLongPressFrames = 21;
  if ((!pressingStart && !pressing) || pressingTime < 1) return;
  ++pressingTime;
  if (pressingTime < kLongPressFrames) return;
  isPressing = true;
  if (pressingTime == kLongPressFrames) {
    if (pressingStart) pressingStart();
  } else if (pressing) {
    pressing();
  }
}

ZEMBREL_COMPONENT(UiBtnFull);

void UiBtnFull::OnDrag(const PointerEvent& event) {
  dragingPos = event.position;
  if (draging) draging();
}

ZEMBREL_COMPONENT(UiBtn_ON_OFF);

void UiBtn_ON_OFF::Describe(Fields<UiBtn_ON_OFF>& f) { f.Base<UiBtn>().Add(FIELD(spriteOn)).Add(FIELD(spriteOff)); }

void UiBtn_ON_OFF::SetOn() {
  if (const Ref<Image> image = Get<Image>()) image->SetSprite(spriteOn);
  isOn = true;
}

void UiBtn_ON_OFF::SetOff() {
  if (const Ref<Image> image = Get<Image>()) image->SetSprite(spriteOff);
  isOn = false;
}

}  // namespace zembrel::frame
