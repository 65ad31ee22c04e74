#include "older/player_values.h"

#include "engine/assets/assets.h"
#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/core/shared.h"
#include "frame/audio_system.h"
#include "older/older_state.h"
#include "older/scope.h"
#include "services/roads/boot_startup.h"
#include "services/roads/start_scene.h"
#include "shell/art/vfx_themes.h"
#include "shell/cloud/player_db.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "ui/ui_stack.h"

namespace zembrel::older {
namespace {

constexpr auto kIconOfTheme = "vfx_icon_";

bool StartupDone() { return Shared<roads::BootStartup>().totalInitProgress >= 1; }

// A start without the service goes on with nobody signed in, and then the player's theme cannot be read.
bool PlayerSignedIn() { return StartupDone() && !social::User::Id().empty(); }

}  // namespace

ZEMBREL_COMPONENT(PlayerValues);

void PlayerValues::Describe(Fields<PlayerValues>& f) {
  f.Add(FIELD(btnVFXSelect)).Add(FIELD(textBestScore)).Add(FIELD(vfxSelectSo));
}

void PlayerValues::Start() {
  theme = shell::kDefaultTheme;
  // The picker opens over the board, which stays in sight.
  btnVFXSelect->click = [] {
    frame::AudioSystem::Its().PlaySound("ClickUI");
    if (ui::UIStack* stack = FindShared<ui::UIStack>()) {
      stack->PushAsync("VFXSelectPanel", false).Forget();
    }
  };
  btnVFXSelect->GetObject().SetActive(false);
  if (!Shared<roads::StartScene>().useSelfOnly) Watch().Forget();
}

void PlayerValues::ShowPickerFor(bool adventure) {
  btnVFXSelect->GetObject().SetActive(!adventure && State().CustomizeVFX == 1 && PlayerSignedIn());
}

const std::string& PlayerValues::ClearTheme(bool adventure) {
  if (State().CustomizeVFX == 0 || adventure) theme = shell::kDefaultTheme;
  return theme;
}

Task<> PlayerValues::Watch() {
  if (StartupDone()) {
    social::OnIntValueChangedAsObservable(shell::PlayerDB::BestScore()).Subscribe(this, [this](int best) {
      if (best != 0) textBestScore->SetText(std::to_string(best));
    });
  }
  // Nothing of the player's is read before start-up has signed the player in.
  co_await WaitUntil(StartupDone, watching.Token());
  if (State().CustomizeVFX == 1) {
    const std::string chosen = co_await social::GetStringValueAsync(shell::PlayerDB::UsedMatchVFX());
    ShowTheme(chosen);
  }
  social::IProgress& progress = Provided<social::IProgress>();
  coins = co_await progress.Read(social::Counter::Coins);
  progress.Watch(social::Counter::Coins).Subscribe(this, [this](int value) { coins = value; });
  social::OnStrValueChangedAsObservable(shell::PlayerDB::UsedMatchVFX())
      .Subscribe(this, [this](const std::string& chosen) {
        if (State().CustomizeVFX == 1) {
          ShowTheme(chosen);
        } else {
          theme = shell::kDefaultTheme;
        }
      });
}

void PlayerValues::ShowTheme(const std::string& chosen) {
  // As the picker and the current play screen: an empty name, or one that this build lacks, is the default.
  theme = vfxSelectSo->InUse(chosen);
  const Ref<Object> iconObject = btnVFXSelect->GetObject().Find("Icon");
  if (const Ref<Image> icon = iconObject ? iconObject->Get<Image>() : nullptr) {
    if (Sprite sprite = FindSprite(kIconOfTheme + theme)) icon->SetSprite(std::move(sprite));
  }
}

}  // namespace zembrel::older
