// A small scene in the real window that prints whatever input reaches it.

#include <iostream>

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/host/program.h"
#include "engine/host/window_host.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// The InputField finds its text through textComponent, which must match the name of the Text
// beside it, so rename both together.
constexpr const char* kScene = R"(
  <Object>
    <Canvas/>
    <Image name="TopLeft" anchor="top-left" size="200 200"><Button/></Image>
    <Image name="BottomRight" anchor="bottom-right" size="200 200"><Button/></Image>
    <Image name="Field" size="600 200"><InputField textComponent="Typed"/><Text name="Typed" anchor="fill"/></Image>
  </Object>)";

// std::endl flushes after each line, so a process reading this output through a pipe gets it at
// once.
void Say(const std::string& line) { std::cout << line << std::endl; }

void Start() {
  // The text has to be registered under "Probe" before Instantiate can look it up by that name.
  Shared<Templates>().AddText("Probe", kScene);
  const Ref<Object> scene = Instantiate("Probe");
  for (const Ref<Button>& button : scene->GetAllInChildren<Button>()) {
    // The Ref is captured by value, since the loop's reference is gone by the time a click
    // arrives.
    button->onClick.Subscribe(button.Get(), [button] { Say("clicked " + button->GetObject().Name()); });
  }
  const Ref<InputField> field = scene->GetInChildren<InputField>();
  field->onValueChanged.Subscribe(field.Get(), [](const std::string& text) { Say("text " + text); });
  World::Current().OnPause().Subscribe(scene.Get(), [](bool paused) { Say(paused ? "paused" : "resumed"); });
  World::Current().OnQuit().Subscribe(scene.Get(), [] { Say("quit"); });
  // Printed after the last subscription, so input sent once this line appears finds its handlers
  // in place.
  Say("ready");
}

}  // namespace
}  // namespace zembrel

int main(int argc, char** argv) {
  using namespace zembrel;
  return Program{.name = "window_probe"}.Run(argc, argv,
                                             [](const LaunchOptions& options) { return RunInWindow(options, Start); });
}
