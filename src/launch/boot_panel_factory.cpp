/*
 * Builds panels by name from two sources. A name with a group prefab in the frame's resource table
 * becomes an older panel; any other name goes to `gamePanels`, with further work for the home and
 * the picker. Older groups and the start screen inside the home are both registered with the frame
 * first and initialised after that. Recycling forks on whether the panel carries a `MyUiAdapter`.
 */
#include "launch/boot_panel_factory.h"

#include "engine/core/errors.h"
#include "engine/scene/templates.h"
#include "frame/frame_const.h"
#include "frame/panel_stack_bridge.h"
#include "frame/res_loader.h"
#include "frame/scene_loader.h"
#include "screens/themes/vfx_select_panel.h"
#include "ui/ui_panel.h"

namespace zembrel::launch {
namespace {

constexpr auto kHome = "HomePanel";
constexpr auto kStartScreen = "PanelStart";
constexpr float kRecycleSeconds = 2;

// The home's pages under the names that the start screen looks for.
constexpr std::pair<const char*, const char*> kPageNames[] = {
    {"RanksTab/Area", "LeaderboardViewScores"},
    {"SocialTab/Area", "ClansView"},
    {"GamesTab/Area", "CrossPromotePage"},
};

// Turns a missing child into an error that names its path, so a home with a changed layout fails
// while it is being built.
Ref<Object> Require(const Object& under, std::string_view path) {
  Ref<Object> found = under.Find(path);
  if (!found) throw InvalidOperation(fmt::format("The home has no \"{}\" for the older start screen", path));
  return found;
}

}  // namespace

ZEMBREL_COMPONENT(BootPanelFactory);

void BootPanelFactory::Describe(Fields<BootPanelFactory>& f) { f.Add(FIELD(gamePanels)); }

Task<Ref<ui::UIPanel>> BootPanelFactory::CreatePanelAsync(std::string name, CancellationToken token) {
  // The frame's table is asked first, so its group wins over a current panel of the same name.
  if (Ref<ui::UIPanel> group = CreateOlderGroup(name)) co_return group;
  const Ref<ui::UIPanel> panel = co_await gamePanels->CreatePanelAsync(name, std::move(token));
  if (panel && name == kHome) HostStartScreen(panel->GetObject());
  if (const Ref<screens::VFXSelectPanel> picker = panel ? panel->Get<screens::VFXSelectPanel>() : nullptr) {
    picker->ReadRecordOnce();
  }
  co_return panel;
}

Ref<ui::UIPanel> BootPanelFactory::CreateOlderGroup(const std::string& name) const {
  const frame::Prefab prefab = frame::ResLoader::Its().GetPrefab(frame::FrameConst::ResType::UiGroup, name);
  if (!prefab) return nullptr;
  const Ref<Object> group = frame::ResLoader::CreateInstance(prefab);
  Ref<ui::UIPanel> panel = group->Get<ui::UIPanel>();
  // Added only when the prefab brings no panel component of its own.
  if (!panel) panel = group->Add<frame::MyUiAdapter>();
  frame::SceneLoader::SetSingletonOrRegIntoPool(*group);
  frame::SceneLoader::InitSelfAndChildren(*group);
  return panel;
}

void BootPanelFactory::HostStartScreen(Object& home) const {
  const Ref<Object> pages = Require(home, "Pager/Pages");
  const Ref<Object> startTab = Require(*pages, "StartTab");
  // Removed at once, so the old page is gone before the start screen is created in the same tab. A
  // second run on the same home would throw here.
  Require(*startTab, "StartPage")->DestroyNow();
  for (const auto& [path, name] : kPageNames) Require(*pages, path)->SetName(name);
  Instantiate("boot.StartBg", Ref<Object>(&home));
  const frame::Prefab prefab = frame::ResLoader::Its().GetPrefab(frame::FrameConst::ResType::UiGroup, kStartScreen);
  if (!prefab) throw InvalidOperation("The frame's resources have no start screen");
  const Ref<Object> start = frame::ResLoader::CreateInstance(prefab, startTab);
  // Unlike the required children, the sky may be absent. It is renamed before initialisation,
  // which therefore already sees the new name.
  if (const Ref<Object> sky = start->Find("Sky")) sky->SetName("VG");
  frame::SceneLoader::SetSingletonOrRegIntoPool(*start);
  frame::SceneLoader::InitSelfAndChildren(*start);
}

void BootPanelFactory::RecyclePanel(Ref<ui::UIPanel> panel) {
  if (!panel->Get<frame::MyUiAdapter>()) return gamePanels->RecyclePanel(panel);
  Object& object = panel->GetObject();
  // The panel is hidden and detached immediately, but the object itself lives on for
  // `kRecycleSeconds`.
  object.SetActive(false);
  object.SetParent(nullptr);
  object.DestroyAfter(kRecycleSeconds);
}

void BootPanelFactory::Dispose() { gamePanels->Dispose(); }

}  // namespace zembrel::launch
