#pragma once

#include <string>

#include "engine/scene/component.h"

namespace zembrel::ui {

class UIPanel;

// Makes a stack's panels by name and takes them back.
class PanelFactory : public Component {
 public:
  // A new panel whose creation hook has run; empty for an unknown name.
  virtual Task<Ref<UIPanel>> CreatePanelAsync(std::string name, CancellationToken token = {}) = 0;
  // The stack does not touch the panel afterwards.
  virtual void RecyclePanel(Ref<UIPanel> panel) = 0;
  // The stack is being destroyed.
  virtual void Dispose() = 0;
};

}  // namespace zembrel::ui
