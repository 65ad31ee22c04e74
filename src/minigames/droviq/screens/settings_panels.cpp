// The game's settings, its language list and its support panel.

#include <memory>

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "engine/core/shared.h"
#include "engine/scene/templates.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/sound_switch.h"
#include "services/localization/languages_provider.h"
#include "services/localization/localization.h"
#include "services/text/right_to_left.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/core/global_prompt.h"
#include "social/ui/core/open_link.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr std::size_t kShownIdLength = 12;

}  // namespace

// What the game's two settings panels share: three switches, the language, help, the legal pages and the sign-in
// buttons. Closing them from a paused level resumes it.
class SettingsPanelBase : public ui::UIPanel {
 public:
  static void Describe(Fields<SettingsPanelBase>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(bgmBtn))
        .Add(FIELD(soundBtn))
        .Add(FIELD(vibrateBtn))
        .Add(FIELD(languageBtn))
        .Add(FIELD(termsBtn))
        .Add(FIELD(privacyBtn))
        .Add(FIELD(closeBtn))
        .Add(FIELD(supportBtn))
        .Add(FIELD(socialLoginButton))
        .Add(FIELD(platformLoginButton))
        .Add(FIELD(_termsText))
        .Add(FIELD(_privacyText))
        .Add(FIELD(_termsKey), LocalizationKeyAttribute{})
        .Add(FIELD(_privacyKey), LocalizationKeyAttribute{})
        .Method("SupportOnClick", &SettingsPanelBase::SupportOnClick);
  }

 protected:
  Task<> OnEnter(CancellationToken token) override {
    Screens::EnterBeforeTaps(*this, UIPanel::OnEnter(token));
    _gameDataManager = HoldService<GameDataManager_Droviq>();
    bgmBtn->Init();
    soundBtn->Init();
    vibrateBtn->Init();
    if (_gameDataManager->GameData.showLoginSwitch == 1) {
      socialLoginButton->GetObject().SetActive(!_gameDataManager->PlayerData.isInGame.Get());
    } else {
      socialLoginButton->GetObject().SetActive(false);
      platformLoginButton->GetObject().SetActive(false);
    }
    clicks.Add(Screens::OnClick(languageBtn, [this] { LanguageOnClick(); }));
    clicks.Add(Screens::OnClick(termsBtn, [this] { TermsOnClick(); }));
    clicks.Add(Screens::OnClick(privacyBtn, [this] { PrivacyOnClick(); }));
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return ClosePanel(); }));
    if (supportBtn) clicks.Add(Screens::OnClick(supportBtn, [this] { SupportOnClick(); }));
    Screens::PopIn(&GetObject());
    FillIdentity();
    BindLinkText(_termsText, _termsKey);
    BindLinkText(_privacyText, _privacyKey);
    return {};
  }

  Task<> OnExit(CancellationToken token) override {
    co_await UIPanel::OnExit(token);
    clicks.Clear();
    // When the visit ended while the panel went, the game's exit has saved the data already.
    if (auto* data = ServiceIfAny<GameDataManager_Droviq>()) data->AsyncSave().Forget();
  }

  virtual void FillIdentity() {}
  virtual void PlayCloseSound() {}

  void LanguageOnClick() {
    Screens::PlaySfx("IntoGame");
    UiStack()->PushAsync("LanguagePanel", true).Forget();
  }
  // The game covers the host's panels: a page that is not available says so on the panel.
  void TermsOnClick() {
    Screens::PlaySfx("IntoGame");
    social::OpenLink(Service<DroviqGamePlayConfig>()->termsConditions, &GetObject());
  }
  void PrivacyOnClick() {
    Screens::PlaySfx("IntoGame");
    social::OpenLink(Service<DroviqGamePlayConfig>()->privacyPage, &GetObject());
  }
  void SupportOnClick() { UiStack()->PushAsync("SupportPanel", true).Forget(); }

  Task<> ClosePanel() {
    PlayCloseSound();
    co_await UiStack()->Pop(1);
    if (CurrentGameState() == GameState::Pause) Screens::Publish(GameState::Resume);
  }

  // The label follows the host's text of the key, also after a change of language.
  void BindLinkText(const Ref<Text>& text, const std::string& key) {
    if (text && !key.empty()) text->SetTextKey(key);
  }

  std::shared_ptr<GameDataManager_Droviq> _gameDataManager;
  Ref<MusicAndSoundToggleItem> bgmBtn, soundBtn, vibrateBtn;
  Ref<Button> languageBtn, termsBtn, privacyBtn, closeBtn, supportBtn;
  Ref<Button> socialLoginButton, platformLoginButton;
  Ref<Text> _termsText, _privacyText;
  std::string _termsKey, _privacyKey;
  Subscriptions clicks;
};

// The settings opened from the home screen, with the player's short id and the game's version.
class Droviq_SettingPanel : public SettingsPanelBase {
 public:
  static void Describe(Fields<Droviq_SettingPanel>& f) {
    f.Base<SettingsPanelBase>().Add(FIELD(_userIdText)).Add(FIELD(_versionText));
  }

 protected:
  void FillIdentity() override {
    std::string id = social::User::Id();
    if (id.size() > kShownIdLength) id.resize(kShownIdLength);
    _userIdText->SetText("ID: " + id + std::to_string(_gameDataManager->GameData.levelDifficultySwitch));
    _versionText->SetText("V" + std::string(AppVersion()));
  }

 private:
  Ref<Text> _userIdText, _versionText;
};

ZEMBREL_COMPONENT(Droviq_SettingPanel);

// The same settings with a notification switch, and a sound as it closes.
class SettingPanel : public SettingsPanelBase {
 public:
  static void Describe(Fields<SettingPanel>& f) {
    f.Base<SettingsPanelBase>().Method("NotificationOnClick", &SettingPanel::NotificationOnClick);
  }

 protected:
  void PlayCloseSound() override { Screens::PlaySfx("CloseButton"); }

 private:
  void NotificationOnClick() { _gameDataManager->GameData.notification = !_gameDataManager->GameData.notification; }
};

ZEMBREL_COMPONENT(SettingPanel);

// The game's languages, each under its own name. A choice changes the host's language too, and is saved in both.
class LanguageSettingPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<LanguageSettingPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(buttonRoot))
        .Add(FIELD(closeBtn))
        .Add(FIELD(languageButtonTemplate))
        .Add(FIELD(_languagesProvider));
  }

 protected:
  Task<> OnEnter(CancellationToken token) override {
    Screens::EnterBeforeTaps(*this, UIPanel::OnEnter(token));
    RegisterButtons().Forget();
    Screens::PopIn(&GetObject());
    return {};
  }
  Task<> OnExit(CancellationToken token) override {
    co_await UIPanel::OnExit(token);
    clicks.Clear();
  }

 private:
  Task<> RegisterButtons() {
    const auto languages = co_await _languagesProvider->GetLanguagesAsync();
    for (const Ref<Object>& old : _buttons) old->Destroy();
    _buttons.clear();
    for (const services::Language& language : languages) {
      const Ref<Object> item = Instantiate(languageButtonTemplate, buttonRoot);
      item->SetActive(true);
      item->SetName(language.keyName);
      // A name in a language written from the right is given joined and in display order, as every label wants it.
      if (const Ref<Text> label = item->GetInChildren<Text>()) {
        label->SetText(services::ToRTLString(language.localizedName));
      }
      clicks.Add(Screens::OnClick(item->Get<Button>(), [code = language.keyName] { Choose(code); }));
      _buttons.push_back(item);
    }
    ShowTick();
    if (!followingTexts) Screens::FollowGameTexts(this, [this] { ShowTick(); });
    followingTexts = true;
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return UiStack()->Pop(1); }));
  }

  // The tick stands by the language that the game's texts are in.
  void ShowTick() {
    const std::string shown = ShownLanguage();
    for (const Ref<Object>& item : _buttons) {
      if (const Ref<Object> tick = item ? item->FindDeep("Tick") : nullptr) tick->SetActive(item->Name() == shown);
    }
  }

  // The language that the game's texts are in.
  static std::string ShownLanguage() {
    const auto* manager = Service<DroviqGameManager>();
    return manager && manager->ld ? manager->ld->CurrentLanguage().Get() : "";
  }

  static void Choose(const std::string& code) {
    services::Localization::Instance().SetLanguage(code);
    auto* data = Service<GameDataManager_Droviq>();
    data->PlayerData.Language.Set(code);
    data->AsyncSave().Forget();
    if (auto* record = FindShared<shell::GameConfigDao>()) {
      record->language = code;
      record->Save();
    }
  }

  Ref<Object> buttonRoot;
  Ref<Button> closeBtn;
  Ref<Object> languageButtonTemplate;
  Ref<services::LanguagesProvider> _languagesProvider;
  std::vector<Ref<Object>> _buttons;
  Subscriptions clicks;
  bool followingTexts = false;
};

ZEMBREL_COMPONENT(LanguageSettingPanel);

// Where a player turns with a question: the game's help, and a request to its makers.
class SupportPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<SupportPanel>& f) {
    f.Base<UIPanel>().Add(FIELD(closeBtn)).Add(FIELD(requestsBtn)).Add(FIELD(createRequestBtn)).Add(FIELD(helpBtn));
  }

 protected:
  Task<> OnEnter(CancellationToken token) override {
    Screens::EnterBeforeTaps(*this, UIPanel::OnEnter(token));
    Register();
    return {};
  }
  Task<> OnExit(CancellationToken token) override {
    UIPanel::OnExit(token).Forget();
    Remove();
    return {};
  }

 private:
  void Register() {
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return UiStack()->Pop(1); }));
    clicks.Add(Screens::OnClick(requestsBtn, [this] { GetMyRequests(); }));
    clicks.Add(Screens::OnClick(createRequestBtn, [this] { CreateRequest(); }));
    clicks.Add(Screens::OnClick(helpBtn, [this] { OpenHelp(); }));
  }
  void Remove() { clicks.Clear(); }

  // There is no help desk behind the game: the buttons answer with what a player can do here.
  void GetMyRequests() { Toast("dqSupportNoRequests"); }
  void CreateRequest() { Toast("dqSupportWriteUs"); }
  void OpenHelp() { Toast("dqSupportHowToPlay"); }
  void Toast(std::string_view key) { social::Prompt().ShowMsg(Screens::GameText(key), kToastSeconds, &GetObject()); }

  static constexpr float kToastSeconds = 3;

  Ref<Button> closeBtn, requestsBtn, createRequestBtn, helpBtn;
  Subscriptions clicks;
};

ZEMBREL_COMPONENT(SupportPanel);

}  // namespace zembrel::minigames::droviq
