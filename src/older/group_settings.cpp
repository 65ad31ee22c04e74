#include "older/group_settings.h"

#include "engine/host/device.h"
#include "engine/host/settings_file.h"
#include "frame/audio_system.h"
#include "frame/global.h"
#include "frame/ui_tools.h"
#include "older/game_const.h"
#include "older/older_state.h"
#include "older/panel_calendar.h"
#include "older/panel_game.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kRedDotScale = 0.6f;
constexpr float kRedDotOffset = -18;

void Click() { frame::AudioSystem::Its().PlaySound("ClickUI"); }

}  // namespace

ZEMBREL_COMPONENT(GroupSettings);

void GroupSettings::Describe(Fields<GroupSettings>& f) {
  f.Base<frame::UiGroupSingleton<GroupSettings>>();
  f.Add(FIELD(btnClose)).Add(FIELD(btnSound)).Add(FIELD(btnBGM)).Add(FIELD(btnReplay));
  f.Add(FIELD(parentBtnHome)).Add(FIELD(btnHome)).Add(FIELD(btnPrivacy)).Add(FIELD(btnTerms)).Add(FIELD(noLink));
  f.Add(FIELD(window));
}

void GroupSettings::Init() {
  UiGroupSingleton<GroupSettings>::Init();
  btnClose->click = [this] {
    Click();
    Close();
  };
  btnSound->click = [this] { Flip(&OlderState::soundON, *btnSound); };
  btnBGM->click = [this] { Flip(&OlderState::bgmON, *btnBGM); };
  btnReplay->click = [this] { ReplayOnClick(); };
  btnHome->click = [this] { HomeOnClick(); };
  btnPrivacy->click = [this] { OpenPage("privacy.html"); };
  btnTerms->click = [this] { OpenPage("terms.html"); };
}

void GroupSettings::Refresh() {
  const OlderState& state = State();
  noLink->SetActive(false);
  SetBtnStatus(*btnBGM, state.bgmON);
  SetBtnStatus(*btnSound, state.soundON);
  const bool fromStart = frame::Global::Its().BoolFromPool(GlobalKeys::FromPanelStart, false);
  btnReplay->GetObject().SetActive(!fromStart);
  const bool home = !fromStart && CanToHome();
  parentBtnHome->SetActive(home);
  if (home && !state.btnHomeClicked) {
    frame::UiTools::ShowRedDotOn(btnHome->GetObject(), kRedDotScale, kRedDotOffset, kRedDotOffset);
  } else {
    frame::UiTools::HideRedDotFor(btnHome->GetObject());
  }
  ui::ExpandOnce(window, 0.8f, 1.0f, 0.1f).task.Forget();
}

void GroupSettings::SetBtnStatus(frame::UiBtn& whichBtn, bool isON) {
  if (const Ref<Object> green = whichBtn.GetObject().Find("green")) green->SetActive(isON);
}

void GroupSettings::Flip(bool OlderState::* which, frame::UiBtn& btn) {
  Click();
  bool& isON = State().*which;
  isON = !isON;
  PanelGame::SaveNow();
  SetBtnStatus(btn, isON);
  frame::AudioSystem::Its().RefreshVolumes();
}

void GroupSettings::ReplayOnClick() {
  Close();
  const Ref<PanelGame> game = PanelGame::Its();
  if (game) game->ReloadRuleTables();
  PanelGame::ConfigAndSaveForStartNew();
  if (game) game->TryRefresh(true);
}

void GroupSettings::HomeOnClick() {
  Click();
  PanelGame::ConfigAndSaveForStartNew();
  State().btnHomeClicked = true;
  PanelGame::SaveNow();
  Close();
  frame::Global::Its().ToPool(GlobalKeys::BackStartPanel, true);
  // The calendar goes too if the game lies over it. The mode last chosen does not tell: a calendar opened over a
  // classic game and closed again leaves it set, and over the home a second screen popped would be the home itself.
  const Ref<PanelCalendar> calendar = PanelCalendar::Its();
  frame::UiFrame::Pop(calendar && calendar->GetObject().Parent() ? 2 : 1);
  // Alone, a game that opened straight away has no start screen below it. On the current panel stack the home is there.
  if (Shared<roads::StartScene>().useSelfOnly && frame::UiFrame::UiStack().empty()) {
    frame::UiFrame::Push(std::string(UiGroups::PanelStart));
  }
}

void GroupSettings::OpenPage(const std::string& file) {
  std::string site = SettingsFile::Load("links").String("website");
  if (!site.empty() && !site.ends_with('/')) site += '/';
  noLink->SetActive(site.empty() || !Shared<Device>().OpenUrl(site + file));
}

void GroupSettings::Close() { frame::UiFrame::Pop(1); }

}  // namespace zembrel::older
