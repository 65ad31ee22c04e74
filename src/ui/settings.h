#pragma once

#include <string>

#include "engine/core/math.h"

namespace zembrel::ui {

// The panel stack's settings file, as `Shared<Settings>()`.
struct Settings {
  Settings();

  Color dialogBkgColor;
  std::string animatorEnterTriggerName;
  std::string animatorExitTriggerName;
};

}  // namespace zembrel::ui
