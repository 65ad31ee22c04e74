#pragma once

#include "services/assets/asset_ref.h"
#include "ui/panel_factory.h"

namespace zembrel::shell {

// Makes a new copy of the template named `prefix` and the panel's name. A mini-game's factory has a prefix, so that
// its "SettingPanel" is not the host's. A recycled panel is hidden at once and destroyed two seconds later.
class TemplatePanelFactory : public ui::PanelFactory {
 public:
  static void Describe(Fields<TemplatePanelFactory>& f);

  Task<Ref<ui::UIPanel>> CreatePanelAsync(std::string name, CancellationToken token = {}) override;
  void RecyclePanel(Ref<ui::UIPanel> panel) override;
  void Dispose() override {}

 private:
  std::string prefix;
};

// Stands in for a TemplatePanelFactory that is loaded by reference, at Init or else on the first request.
class ABPanelFactoryProxy : public ui::PanelFactory {
 public:
  static void Describe(Fields<ABPanelFactoryProxy>& f);

  // Throws an `Error` if the factory cannot be loaded.
  Task<> Init();
  Task<Ref<ui::UIPanel>> CreatePanelAsync(std::string name, CancellationToken token = {}) override;
  void RecyclePanel(Ref<ui::UIPanel> panel) override;
  void Dispose() override;

 private:
  services::AssetRef templatePanelFactoryRef;
  Ref<TemplatePanelFactory> templatePanelFactory;
};

}  // namespace zembrel::shell
