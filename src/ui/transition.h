#pragma once

#include <string>

#include "engine/scene/fields.h"

namespace zembrel::ui {

// A way to open a panel, as a template describes it.
struct Transition {
  enum class Operation { Push, Replace };

  static void Describe(Fields<Transition>& f);

  std::string destPanelName;
  bool disableUnderPanel = true;
  Operation operation = Operation::Push;
};

constexpr std::string_view EnumNames(Transition::Operation) { return "push replace"; }

inline void Transition::Describe(Fields<Transition>& f) {
  f.Add(FIELD(destPanelName), PanelNameAttribute{}).Add(FIELD(disableUnderPanel)).Add(FIELD(operation));
}

}  // namespace zembrel::ui
