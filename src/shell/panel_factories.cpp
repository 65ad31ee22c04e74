/*
 * Creates the game's panels by copying templates, and hides and later destroys those that are
 * given back. The proxy passes requests on to a template factory that it loads by reference. Its
 * first CreatePanelAsync loads that factory if Init has not done so.
 */
#include "shell/panel_factories.h"

#include "engine/scene/templates.h"
#include "ui/ui_panel.h"

namespace zembrel::shell {
namespace {

constexpr float kRecycleSeconds = 2;

}  // namespace

ZEMBREL_COMPONENT(TemplatePanelFactory);
ZEMBREL_COMPONENT(ABPanelFactoryProxy);

void TemplatePanelFactory::Describe(Fields<TemplatePanelFactory>& f) { f.Add(FIELD(prefix)); }

Task<Ref<ui::UIPanel>> TemplatePanelFactory::CreatePanelAsync(std::string name, CancellationToken) {
  auto& templates = Shared<Templates>();
  // A missing template and one without a UIPanel end alike: the caller gets null, not an
  // exception.
  const auto original = templates.Has(prefix + name) ? templates.Prototype(prefix + name)->Get<ui::UIPanel>() : nullptr;
  if (!original) co_return nullptr;
  const Ref<ui::UIPanel> panel = Instantiate(original);
  // The copy bears the name asked for, without the prefix: with the prefix "Mini", "SettingPanel"
  // is copied from "MiniSettingPanel" but is still called "SettingPanel".
  panel->GetObject().SetName(std::move(name));
  co_return panel;
}

void TemplatePanelFactory::RecyclePanel(Ref<ui::UIPanel> panel) {
  Object& object = panel->GetObject();
  object.SetActive(false);
  // Detached, so that it does not count among its old parent's children while it waits to be
  // destroyed.
  object.SetParent(nullptr);
  object.DestroyAfter(kRecycleSeconds);
}

void ABPanelFactoryProxy::Describe(Fields<ABPanelFactoryProxy>& f) { f.Add(FIELD(templatePanelFactoryRef)); }

Task<> ABPanelFactoryProxy::Init() {
  templatePanelFactory = co_await templatePanelFactoryRef.AsyncLoad<Ref<TemplatePanelFactory>>();
  if (!templatePanelFactory) throw Error("The game's screens could not be loaded");
}

Task<Ref<ui::UIPanel>> ABPanelFactoryProxy::CreatePanelAsync(std::string name, CancellationToken token) {
  if (!templatePanelFactory) co_await Init();
  co_return co_await templatePanelFactory->CreatePanelAsync(std::move(name), std::move(token));
}

// Needs the factory to be loaded, as it is once this proxy has created a panel.
void ABPanelFactoryProxy::RecyclePanel(Ref<ui::UIPanel> panel) { templatePanelFactory->RecyclePanel(panel); }

void ABPanelFactoryProxy::Dispose() {
  if (templatePanelFactory) templatePanelFactory->Dispose();
  templatePanelFactoryRef.Release();
}

}  // namespace zembrel::shell
