#pragma once

#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/input.h"
#include "support/engine/engine_test.h"

namespace zembrel::test {

// A screen to put widgets on, and a mouse to work them with.
class WidgetTest : public EngineTest {
 protected:
  Ref<Object> Show(const std::string& xml) {
    root = Build(xml, screen->GetObject());
    Frames();
    return root;
  }
  Ref<Object> Named(std::string_view name) const { return screen->GetObject().FindDeep(name); }
  Vec2 Middle(std::string_view name) const { return ScreenRect(*Named(name)).Center(); }

  void Press(Vec2 point) {
    Shared<Input>().PointerDown(0, point);
    Frames();
  }
  // In even steps, one a frame.
  void MoveBy(Vec2 travel, int frames = 10) {
    for (int i = 0; i < frames; ++i) {
      Shared<Input>().PointerMove(0, Shared<Input>().PointerPosition() + travel / static_cast<float>(frames));
      Frames();
    }
  }
  void Release() {
    Shared<Input>().PointerUp(0, Shared<Input>().PointerPosition());
    Frames();
  }
  // Lets go while still moving.
  void Fling(Vec2 from, Vec2 travel, int frames = 10) {
    Press(from);
    MoveBy(travel, frames);
    Release();
  }
  // Comes to rest before it lets go.
  void SlowDrag(Vec2 from, Vec2 travel) {
    Press(from);
    MoveBy(travel);
    Frames(30);
    Release();
  }

  Ref<Canvas> screen = Canvas::Create();
  Ref<Object> root;
};

}  // namespace zembrel::test
