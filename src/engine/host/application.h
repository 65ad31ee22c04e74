#pragma once

namespace zembrel {

// What game code asks of the loop that runs it: `Shared<Application>()`.
struct Application {
  int targetFrameRate = 60;
  // The game quits after this frame, as if the window had been closed.
  bool quitRequested = false;
};

// Whether time moves only when a driver or a test says so. Whatever answers from outside must then answer in step.
bool IsClockVirtual();

}  // namespace zembrel
