/*
 * Checks that the hub hands a pointer event to the listeners that implement the handler it is
 * given, in list order, passing over a disabled, a destroyed and a handlerless one. The ears write
 * into one shared vector, so a single comparison shows who heard what, and in which order.
 */
#include "minigames/spindrel/panels.h"
#include "support/engine/engine_test.h"

namespace zembrel::spindrel {
namespace {

// Notes under its object's name each click and each press it hears.
class Ear : public Component, public IClickHandler, public IPressHandler {
 public:
  void OnPointerClick(const PointerEvent& event) override { heard->push_back(Name() + " click " + Where(event)); }
  void OnPointerDown(const PointerEvent& event) override { heard->push_back(Name() + " down " + Where(event)); }
  void OnPointerUp(const PointerEvent&) override {}

  // Not owned; must be set before an event arrives, as the handlers write through it without a
  // null check.
  std::vector<std::string>* heard = nullptr;

 private:
  std::string Name() const { return GetObject().Name(); }
  static std::string Where(const PointerEvent& event) { return std::to_string(static_cast<int>(event.position.x)); }
};

using EventHubTest = test::EngineTest;

TEST_F(EventHubTest, ListenersHearTheEventOfTheirKindInTheirOrderAndOnlyWhileTheyRun) {
  std::vector<std::string> heard;
  const auto ear = [&](const std::string& name) {
    const Ref<Object> object = Object::Create(name);
    object->Add<Ear>()->heard = &heard;
    return object;
  };
  // Made before First but listed after it, so that creation order cannot pass for list order.
  const Ref<Object> second = ear("Second");
  const Ref<Object> first = ear("First");
  const Ref<Object> off = ear("Off");
  off->Get<Ear>()->SetEnabled(false);
  const Ref<Object> gone = ear("Gone");
  const Ref<Object> deaf = Object::Create("Deaf");
  // Two ears on one object both hear, in the object's order.
  first->Add<Ear>()->heard = &heard;
  const Ref<EventHub> hub = Object::Create("Hub")->Add<EventHub>();
  hub->listeners = {first, off, gone, deaf, second};
  // Destroyed only after it was listed, so the hub is left holding a reference to an object that
  // is gone.
  gone->DestroyNow();

  hub->Execute(PointerEvent{.position = Vec2(7, 0)}, &IClickHandler::OnPointerClick);
  hub->Execute(PointerEvent{.position = Vec2(9, 0)}, &IPressHandler::OnPointerDown);
  EXPECT_THAT(heard, testing::ElementsAre("First click 7", "First click 7", "Second click 7", "First down 9",
                                          "First down 9", "Second down 9"));
}

}  // namespace
}  // namespace zembrel::spindrel
