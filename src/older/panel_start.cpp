#include "older/panel_start.h"

#include "engine/core/shared.h"
#include "engine/host/launch_options.h"
#include "frame/entrance.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "older/game_const.h"
#include "older/older_state.h"
#include "older/saved_state.h"
#include "services/roads/start_scene.h"

namespace zembrel::older {

ZEMBREL_COMPONENT(PanelStart);
ZEMBREL_COMPONENT(OlderScene);

void PanelStart::Describe(Fields<PanelStart>& f) {
  f.Base<frame::UiGroupSingleton<PanelStart>>().Add(FIELD(btnClassic)).Add(FIELD(btnSettings));
}

void PanelStart::Init() {
  UiGroupSingleton<PanelStart>::Init();
  btnClassic->click = [] {
    frame::Global::Its().ToPool(GlobalKeys::IsAdventure, false);
    frame::UiFrame::Push(std::string(UiGroups::PanelGame));
  };
  btnSettings->click = [] {
    frame::Global::Its().ToPool(GlobalKeys::FromPanelStart, true);
    frame::UiFrame::Push(std::string(UiGroups::GroupSettings), false);
  };
}

void PanelStart::Refresh() {}

void OlderScene::Describe(Fields<OlderScene>& f) {}

void OlderScene::OnFirstFrame() {
  roads::StartScene& scene = Shared<roads::StartScene>();
  scene = roads::StartScene{};
  scene.useSelfOnly = true;
  scene.useDebug = Shared<LaunchOptions>().dev;
  scene.frameThingsParent = Ref<Object>(&GetObject());
  frame::Entrance::RefreshFrameworks();
  Shared<RestoredGame>().game = LoadOlderState(State());
  frame::Global& global = frame::Global::Its();
  global.ToPool(frame::FrameConst::GlobalKey::soundON, std::function<bool()>([] { return State().soundON; }));
  global.ToPool(frame::FrameConst::GlobalKey::bgmON, std::function<bool()>([] { return State().bgmON; }));
  frame::Global::Its().ToPool(GlobalKeys::IsAdventure, false);
  // A game left running goes on at once, as does a player who has not yet met the Home rule.
  const bool toGame = Shared<RestoredGame>().game || !CanToHome();
  frame::UiFrame::Push(std::string(toGame ? UiGroups::PanelGame : UiGroups::PanelStart));
}

}  // namespace zembrel::older
