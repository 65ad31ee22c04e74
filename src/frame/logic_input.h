#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/canvas/pointer.h"
#include "frame/life_cycle.h"

namespace zembrel {
class ScrollView;
}

namespace zembrel::frame {

// Input asked for by name, whatever the device. On the desktop a virtual key is a key of the keyboard (mapped by
// `AddVitualKey`, or its own name), and falls back to the on-screen button that stands for `uiKey`; on a phone it is
// the on-screen frame button whose `virtualKey` it is.
class LogicInput : public Singleton<LogicInput> {
 public:
  void AddVitualKey(const std::string& virtualKeyName, const std::string& actualKeyName);
  bool IsKeyDown(std::string_view virtualKey, std::string_view uiKey = {}) const;
  bool IsKeyUp(std::string_view virtualKey, std::string_view uiKey = {}) const;
  bool IsKeyPressing(std::string_view virtualKey, std::string_view uiKey = {}) const;
  // The arrows or W, A, S and D; with `raw`, scaled to length 1.
  Vec2 GetInputVectorFromKey(bool raw = false) const;
  Vec2 GetPcMousePos() const;
  // New instances of the UI templates "SteerArea" and "SimulativeMouse"; empty when the template is missing.
  Ref<class SteerArea> CreateSteerArea();
  Ref<class SimulativeMouse> CreateSimulativeMouse();

  // Frame buttons report here: a press holds its key for the rest of the frame and while it is held, a release for
  // the rest of the frame.
  void PressUiKey(const std::string& key);
  void ReleaseUiKey(const std::string& key);

  std::map<std::string, std::string, std::less<>> keyMapForPC;
  std::set<std::string, std::less<>> uiKeyDowns;
  std::set<std::string, std::less<>> uiKeyPresses;
  std::set<std::string, std::less<>> uiKeyUps;

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  enum class Query { Down, Up, Held };
  bool Ask(Query query, std::string_view virtualKey, std::string_view uiKey) const;
};

// An on-screen steering pad: dragging moves its knob up to 128 units from the middle, and `offset` tells game logic
// where the finger is from the pad's centre.
class SteerArea : public MyMono, public IDragHandler {
 public:
  static void Describe(Fields<SteerArea>& f);
  static constexpr float kKnobTravel = 128;

  void SetSpecifiedPos(Vec2 screenPos);
  void TurnOn() { GetObject().SetActive(true); }
  void TurnOff();
  void ChangeAreaPos(Vec3 localPosition);
  void ChangeSize(float sizeRate) { GetObject().SetLocalScale(GetObject().LocalScale() * sizeRate); }

  Vec2 offset{0};
  Ref<Object> ball;

 protected:
  void Init() override;

 private:
  void OnDrag(const PointerEvent& event) override { SetSpecifiedPos(event.position); }
  void OnEndDrag(const PointerEvent&) override { Recentre(); }
  // The end of a drag never reaches a pad hidden during it, so it lets go there.
  void OnDisable() override { Recentre(); }
  void Recentre();

  Vec3 ballOriginalPos{0};
  Vec3 pressingUiPos{0};
};

// A pointer moved by dragging it, drawn where the last drag left it.
class SimulativeMouse : public MyMono {
 public:
  void TurnOn();
  void TurnOff() { GetObject().SetActive(false); }
  Vec2 Pos() const { return pos; }

 protected:
  void Init() override;

 private:
  void OnUpdate() override;

  Vec2 pos{0};
  Vec2 originPos{0};
  Vec2 endLocalPos{0};
};

// Relays drags to callbacks and on to an enclosing scroll view, so that a list inside a list moves the outer one.
class UiDrag : public Component, public IDragHandler {
 public:
  std::function<void(const PointerEvent&)> beginDrag;
  std::function<void(const PointerEvent&)> onDrag;
  std::function<void(const PointerEvent&)> endDrag;
  Ref<ScrollView> parentScrollRect;

 private:
  void OnBeginDrag(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  void OnEndDrag(const PointerEvent& event) override;
};

// Takes presses, so that they reach nothing below.
class BlockClickPropagation : public Component, public IPressHandler {
 private:
  void OnPointerDown(const PointerEvent&) override {}
  void OnPointerUp(const PointerEvent&) override {}
};

}  // namespace zembrel::frame
