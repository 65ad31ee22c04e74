#pragma once

#include <string>

namespace zembrel {

struct KeyStroke {
  std::string name;  // in lower case
  bool shift = false;
  bool control = false;
};

// Gives the key to the text field that is being edited, or else to the game.
void ReportKeyDown(const KeyStroke& stroke);

}  // namespace zembrel
