/*
 * Offers a key with its shift and control to the keyboard, and passes the bare name to the input
 * when that answers false.
 */
#include "engine/host/keys.h"

#include "engine/canvas/input.h"
#include "engine/canvas/keyboard.h"
#include "engine/core/shared.h"

namespace zembrel {

void ReportKeyDown(const KeyStroke& stroke) {
  if (!Shared<Keyboard>().Key(stroke.name, stroke.shift, stroke.control)) {
    Shared<Input>().KeyDown(stroke.name);
  }
}

}  // namespace zembrel
