/*
 * Answers input questions by key name and drives the on-screen controls that stand in for a
 * keyboard or mouse. Buttons report through `PressUiKey` and `ReleaseUiKey` into shared sets of
 * names, which `Ask` consults alone on mobile and beside the keyboard elsewhere. The steering pad
 * and the simulated mouse turn drag positions on the screen into local UI positions, which game
 * code reads from them.
 */
#include "frame/logic_input.h"
#include "frame/deferred_actions.h"

#include <glm/geometric.hpp>

#include "engine/canvas/input.h"
#include "engine/canvas/scroll_view.h"
#include "frame/buttons.h"
#include "frame/global.h"
#include "frame/scope.h"
#include "frame/self_layout.h"
#include "frame/ui_frame.h"
#include "frame/ui_tools.h"

namespace zembrel::frame {

// Key mappings are dropped along with the button states, so they must be added again after each
// re-arm.
void LogicInput::RefreshSingleton() {
  keyMapForPC.clear();
  uiKeyDowns.clear();
  uiKeyPresses.clear();
  uiKeyUps.clear();
}

void LogicInput::AddVitualKey(const std::string& virtualKeyName, const std::string& actualKeyName) {
  keyMapForPC[virtualKeyName] = actualKeyName;
}

// On mobile `uiKey` is ignored and `virtualKey` itself is looked up among the buttons. On the
// desktop, with "jump" mapped to "space" and `uiKey` "JumpBtn", either the space key or that
// button answers.
bool LogicInput::Ask(Query query, std::string_view virtualKey, std::string_view uiKey) const {
  const auto& uiSet = query == Query::Down ? uiKeyDowns : query == Query::Up ? uiKeyUps : uiKeyPresses;
  if (Global::Its().IsMobile()) return uiSet.contains(virtualKey);
  const auto mapped = keyMapForPC.find(virtualKey);
  const std::string_view key = mapped != keyMapForPC.end() ? std::string_view(mapped->second) : virtualKey;
  const Input& input = Shared<Input>();
  const auto keyboard = [&] {
    return query == Query::Down ? input.WasKeyPressed(key)
           : query == Query::Up ? input.WasKeyReleased(key)
                                : input.IsKeyHeld(key);
  };
  if (uiKey.empty()) return keyboard();
  // A virtual key that is empty or mapped to an empty name skips the keyboard, leaving the button
  // to decide.
  return (!key.empty() && keyboard()) || uiSet.contains(uiKey);
}

bool LogicInput::IsKeyDown(std::string_view virtualKey, std::string_view uiKey) const {
  return Ask(Query::Down, virtualKey, uiKey);
}
bool LogicInput::IsKeyUp(std::string_view virtualKey, std::string_view uiKey) const {
  return Ask(Query::Up, virtualKey, uiKey);
}
bool LogicInput::IsKeyPressing(std::string_view virtualKey, std::string_view uiKey) const {
  return Ask(Query::Held, virtualKey, uiKey);
}

// Reads the keyboard directly, past the mappings and on-screen buttons. Opposite keys cancel out;
// right and up together give (1, 1), or about (0.71, 0.71) with `raw`.
Vec2 LogicInput::GetInputVectorFromKey(bool raw) const {
  const Input& input = Shared<Input>();
  const auto held = [&](std::string_view a, std::string_view b) { return input.IsKeyHeld(a) || input.IsKeyHeld(b); };
  const Vec2 axes(static_cast<float>(held("right", "d")) - static_cast<float>(held("left", "a")),
                  static_cast<float>(held("up", "w")) - static_cast<float>(held("down", "s")));
  if (!raw) return axes;
  const float length = glm::length(axes);
  return length <= 0.00001f ? Vec2(0) : axes / length;
}

Vec2 LogicInput::GetPcMousePos() const { return Shared<Input>().PointerPosition(); }

// The down mark goes at the end of the frame, the held mark at `ReleaseUiKey`. A press and release
// within one frame therefore show as down and up, but not as held.
void LogicInput::PressUiKey(const std::string& key) {
  uiKeyDowns.insert(key);
  uiKeyPresses.insert(key);
  DoActionEndOfFrame([key] {
    // `Its` would create the service if it were gone by then, hence the check.
    if (LogicInput::Exists()) LogicInput::Its().uiKeyDowns.erase(key);
  });
}

void LogicInput::ReleaseUiKey(const std::string& key) {
  uiKeyUps.insert(key);
  uiKeyPresses.erase(key);
  DoActionEndOfFrame([key] {
    if (LogicInput::Exists()) LogicInput::Its().uiKeyUps.erase(key);
  });
}

Ref<SteerArea> LogicInput::CreateSteerArea() {
  const Ref<Object> made = UiFrame::Its().CreateUiThing("SteerArea");
  const Ref<SteerArea> pad = made ? made->Get<SteerArea>() : Ref<SteerArea>();
  // Initialises now rather than on the first frame, so the knob's resting place is recorded before
  // the caller can move anything.
  if (pad) pad->TryInit();
  return pad;
}

Ref<SimulativeMouse> LogicInput::CreateSimulativeMouse() {
  const Ref<Object> made = UiFrame::Its().CreateUiThing("SimulativeMouse");
  return made ? made->Get<SimulativeMouse>() : Ref<SimulativeMouse>();
}

ZEMBREL_COMPONENT(SteerArea);

void SteerArea::Describe(Fields<SteerArea>& f) { f.Base<MyMono>().Add(FIELD(ball)); }

void SteerArea::Init() {
  if (!ball) throw InvalidOperation(GetObject().Path() + " is a steering pad without a knob");
  ballOriginalPos = ball->LocalPosition();
}

// The knob's travel is limited but `offset` is not: a finger at (300, 400) from the centre puts
// the knob at (76.8, 102.4) from its rest, while `offset` stays (300, 400).
void SteerArea::SetSpecifiedPos(Vec2 screenPos) {
  TryInit();
  pressingUiPos = Vec3(UiTools::ScreenToLocalUiPos(screenPos, GetObject().Parent()), 0);
  offset = Vec2(pressingUiPos) - Vec2(GetObject().LocalPosition());
  const float length = glm::length(offset);
  const Vec2 direction = length <= 0.00001f ? Vec2(0) : offset / length;
  ball->SetLocalPosition(ballOriginalPos + Vec3(direction * std::min(length, kKnobTravel), 0));
}

void SteerArea::Recentre() {
  // Until `Init` has run, `ballOriginalPos` is still zero and would misplace the knob.
  if (ball && inited) ball->SetLocalPosition(ballOriginalPos);
  offset = {0, 0};
}

void SteerArea::TurnOff() {
  GetObject().SetActive(false);
  offset = {0, 0};
}

void SteerArea::ChangeAreaPos(Vec3 localPosition) {
  GetObject().SetLocalPosition(localPosition);
  if (ball) ball->SetLocalPosition(Vec3(0));
}

ZEMBREL_COMPONENT(SimulativeMouse);

void SimulativeMouse::Init() {
  const Ref<UiBtnFull> button = Get<UiBtnFull>();
  originPos = Vec2(GetObject().LocalPosition());
  endLocalPos = originPos;
  pos = UiTools::World3ToScreenPos(GetObject().WorldPosition());
  // Without a `UiBtnFull` on the same object the pointer simply keeps its starting position.
  if (!button) return;
  button->draging = [self = Ref<SimulativeMouse>(this), button] {
    // The callback is stored on the button and runs later, so both references are tested at each
    // call.
    if (!self || !button) return;
    self->pos = button->DragingPos();
    self->endLocalPos = UiTools::ScreenToLocalUiPos(self->pos);
  };
}

void SimulativeMouse::OnUpdate() {
  // Before `Init` the target is still (0, 0), and applying it would make the pointer jump there.
  if (inited) GetObject().SetLocalPosition(Vec3(endLocalPos, 0));
}

void SimulativeMouse::TurnOn() {
  GetObject().SetActive(true);
  GetObject().SetLocalPosition(Vec3(originPos, 0));
}

ZEMBREL_COMPONENT(UiDrag);

// In all three handlers the callback runs first and the scroll view second; either may be unset.
void UiDrag::OnBeginDrag(const PointerEvent& event) {
  if (beginDrag) beginDrag(event);
  if (parentScrollRect) static_cast<IDragHandler&>(*parentScrollRect).OnBeginDrag(event);
}
void UiDrag::OnDrag(const PointerEvent& event) {
  if (onDrag) onDrag(event);
  if (parentScrollRect) static_cast<IDragHandler&>(*parentScrollRect).OnDrag(event);
}
void UiDrag::OnEndDrag(const PointerEvent& event) {
  if (endDrag) endDrag(event);
  if (parentScrollRect) static_cast<IDragHandler&>(*parentScrollRect).OnEndDrag(event);
}

ZEMBREL_COMPONENT(BlockClickPropagation);

}  // namespace zembrel::frame
