#include "older/group_settings.h"

#include <algorithm>

#include "engine/async/wait.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "engine/host/settings_file.h"
#include "frame/audio_system.h"
#include "frame/global.h"
#include "frame/res_loader.h"
#include "frame/ui_tools.h"
#include "older/game_const.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_calendar.h"
#include "older/panel_game.h"
#include "older/piece_placement.h"
#include "older/scope.h"
#include "services/roads/start_scene.h"
#include "services/text/right_to_left.h"
#include "shell/localization/localization_manager.h"
#include "shell/save/game_config_dao.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kRedDotScale = 0.6f;
constexpr float kRedDotOffset = -18;
constexpr Color kLangBgColor{0, 0, 0, 0.5f};

void Click() { frame::AudioSystem::Its().PlaySound("ClickUI"); }

// A game can end under the open window (a win decided during its show): its result is on the way, so Replay and Home
// only close the window, as Settings is shut over an ended game.
bool GameHasEnded() {
  const Ref<PanelGame> game = PanelGame::Its();
  return game && game->Game().gameData.isEnd;
}

// The game given up keeps the bonuses on their way, as Back keeps them: a record that they carry further stands.
void PayOwedBonuses() {
  if (const Ref<PanelGame> game = PanelGame::Its()) game->Placer().PayOwedBonuses();
}

}  // namespace

ZEMBREL_COMPONENT(GroupSettings);

void GroupSettings::Describe(Fields<GroupSettings>& f) {
  f.Base<frame::UiGroupSingleton<GroupSettings>>();
  f.Add(FIELD(btnClose)).Add(FIELD(btnSound)).Add(FIELD(btnBGM)).Add(FIELD(btnLanguage)).Add(FIELD(btnSocial));
  f.Add(FIELD(btnReplay)).Add(FIELD(parentBtnHome)).Add(FIELD(btnHome)).Add(FIELD(btnPrivacy)).Add(FIELD(btnTerms));
  f.Add(FIELD(noLink)).Add(FIELD(windowLang)).Add(FIELD(uisLang)).Add(FIELD(btnCloseLang)).Add(FIELD(lp));
  f.Add(FIELD(window));
  f.Method("UisLang_Refresh", &GroupSettings::UisLang_Refresh).Method("UisLang_Click", &GroupSettings::UisLang_Click);
}

void GroupSettings::Init() {
  UiGroupSingleton<GroupSettings>::Init();
  btnClose->click = [this] {
    Click();
    Close();
  };
  btnSound->click = [this] { Flip(&AttrGameGlobal::soundON, *btnSound); };
  btnBGM->click = [this] { Flip(&AttrGameGlobal::bgmON, *btnBGM); };
  btnReplay->click = [this] { ReplayOnClick(); };
  btnHome->click = [this] { HomeOnClick(); };
  btnPrivacy->click = [this] { OpenPage("privacy.html"); };
  btnTerms->click = [this] { OpenPage("terms.html"); };
  btnLanguage->click = [this] { LanguageOnClick(); };
  btnCloseLang->click = [this] { CloseWindowLang(); };
  // A tap beside the window closes it.
  if (const Ref<Object> dim = GetObject().Find("Dim")) frame::UiTools::SetUiClick(*dim, [this] { Close(); }, false);
}

void GroupSettings::Refresh() {
  const AttrGameGlobal& state = State();
  // With its background: left behind, that would keep every tap off the settings.
  CloseWindowLang();
  noLink->SetActive(false);
  SetBtnStatus(*btnBGM, state.bgmON);
  SetBtnStatus(*btnSound, state.soundON);
  // Alone the older build speaks English and has no account to link.
  const bool selfOnly = Shared<roads::StartScene>().useSelfOnly;
  btnLanguage->GetObject().Parent()->SetActive(!selfOnly);
  btnSocial->Parent()->SetActive(!selfOnly);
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

void GroupSettings::Flip(StateValue<bool> AttrGameGlobal::* which, frame::UiBtn& btn) {
  Click();
  bool& isON = State().*which;
  isON = !isON;
  PanelGame::SaveNow();
  SetBtnStatus(btn, isON);
  frame::AudioSystem::Its().RefreshVolumes();
}

void GroupSettings::ReplayOnClick() {
  Close();
  if (GameHasEnded()) return;
  PayOwedBonuses();
  const Ref<PanelGame> game = PanelGame::Its();
  if (game) game->ReloadRuleTables();
  PanelGame::ConfigAndSaveForStartNew();
  if (game) game->TryRefresh(true);
}

void GroupSettings::HomeOnClick() {
  if (GameHasEnded()) {
    Click();
    Close();
    return;
  }
  MyAdManager::Its().HideBannerAd();
  Click();
  frame::AudioSystem::Its().PauseMainBgm();
  PayOwedBonuses();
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

void GroupSettings::LanguageOnClick() {
  // As tall as the settings window at least, so that none of that window, its Close above all, shows round it.
  const Vec2 size = windowLang->Size();
  windowLang->SetSize({size.x, std::max(size.y, window->Size().y)});
  windowLang->SetActive(true);
  Click();
  if (!windowLangBg) windowLangBg = frame::UiTools::CreateTmpBlockPureBgForUI(*windowLang, kLangBgColor);
  ui::ExpandOnce(windowLang, 0.7f, 1.0f, 0.2f).task.Forget();
  uisLang->TurnOn(true);
}

void GroupSettings::CloseWindowLang() {
  windowLang->SetActive(false);
  if (windowLangBg) {
    frame::ResLoader::DestroyInstance(windowLangBg, frame::DestroyMode::InactiveAndNullParentThenDelete);
  }
  windowLangBg = {};
}

void GroupSettings::UisLang_Refresh() {
  frame::MyAsync::Its()
      .StartDebouncing(
          "uisLang", [this](CancellationSource cts) { return ListLanguages(cts); }, GetObject())
      .Forget();
}

Task<> GroupSettings::ListLanguages(CancellationSource cts) {
  uisLang->RemoveAllOptions();
  _languages = co_await lp->GetLanguagesAsync();
  for (const services::Language& language : _languages) {
    const Ref<Object> option = uisLang->AddOption();
    option->SetName(language.keyName);
    if (const Ref<Text> label = option->Child(0)->Get<Text>()) {
      label->SetText(services::ToRTLString(language.localizedName));
    }
  }
  co_await NextFrame(cts.Token());
  uisLang->TryRefreshLayout(true, true, false);
  frame::UiTools::ScrollToTop(uisLang->GetObject());
}

// The current build's texts switch to the chosen language, and both builds' records keep it. The choice is saved
// before its texts have loaded.
void GroupSettings::UisLang_Click() {
  const int idx = uisLang->GetSelectedIdx();
  if (idx < 0 || idx >= static_cast<int>(_languages.size())) return;
  const std::string code = _languages[static_cast<size_t>(idx)].keyName;
  if (shell::LocalizationManager* manager = FindShared<shell::LocalizationManager>()) {
    if (manager->ld) manager->ld->LoadAsync(code).Forget();
  }
  if (shell::GameConfigDao* record = FindShared<shell::GameConfigDao>()) {
    record->language = code;
    record->Save();
  }
  State().language = code;
  CloseWindowLang();
  PanelGame::SaveNow();
}

}  // namespace zembrel::older
