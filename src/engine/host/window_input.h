#pragma once

union SDL_Event;

namespace zembrel {

class Viewport;

// Passes a mouse, key or text event on to the running world, and ignores any other. `viewport` is in window points.
void ReportInput(const SDL_Event& event, const Viewport& viewport);

// Runs the system's input method, beside the caret, for just as long as a text field is being edited.
void UpdateTextInput(const Viewport& viewport);

}  // namespace zembrel
