#pragma once

#include <filesystem>

#include "engine/canvas/canvas.h"
#include "engine/host/data_folder.h"
#include "engine/scene/templates.h"
#include "services/localization/localization.h"
#include "shell/panel_factories.h"
#include "social/ui/core/container.h"
#include "support/backend_test.h"
#include "ui/ui_stack.h"

namespace zembrel::test {

// The social root over an empty panel stack, in English.
class SocialTest : public BackendTest {
 public:
  // Puts them in the world and gives the root a client, without signing in. Call it again after `RestartWorld`.
  // `around` may stand between the client and the service.
  void StartRoot(std::function<realtime::Transport(realtime::Transport)> around = {}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync("EN"));
    services::Localization::Instance().SetDictionary(texts);
    me.connection = Connect("me", std::move(around));
    const Ref<Object> screen = Object::Create("Stack", Canvas::Create()->GetObject());
    screen->FillParent();
    stack = screen->Add<ui::UIStack>();
    stack->SetFactory(screen->Add<shell::TemplatePanelFactory>());
    root = Instantiate("Container")->Get<social::Container>();
    root->SetMainUIStack(stack);
  }

  void SignIn(std::function<realtime::Transport(realtime::Transport)> around = {}) {
    StartRoot(std::move(around));
    Await(root->InitBackendAsync());
    me.id = social::User::Id();
    Settle();
  }

  // Quits, and signs in again on the same installation.
  void Restart(const std::function<void()>& whileClosed = {}) {
    me.connection.reset();
    RestartWorld(whileClosed);
    SignIn();
  }

  // Starts again on `killed`, the copy of `folder` that a kill left (`KilledAtWrite`), and signs in.
  void RestartFromKilled(const std::filesystem::path& folder, const std::filesystem::path& killed) {
    Restart([&] {
      std::filesystem::remove_all(folder);
      std::filesystem::rename(killed, folder);
    });
    Wait(2);
  }

  // Starts again on the data folder as the disk holds it now, as after a kill at this moment: timers of the screens
  // that are still running never run out.
  void Kill() {
    Shared<DataFolder>().WaitUntilIdle();
    const std::filesystem::path onDisk = DataPath().parent_path() / (DataPath().filename().string() + "-killed");
    std::filesystem::copy(DataPath(), onDisk, std::filesystem::copy_options::recursive);
    Restart([&] {
      std::filesystem::remove_all(DataPath());
      std::filesystem::rename(onDisk, DataPath());
    });
    Wait(2);
  }

  // Signs in as a new player while the screens stay up.
  void SwitchAccount() {
    const auto reloaded = root->OnRequireReload().Next();
    platform::SignOut();
    Settle();
    me.id = Await(platform::SignInAnonymouslyAsync()).uid;
    Await(reloaded);
    Settle();
  }

  // Writes as the operator, and lets the player hear of it.
  void Seed(const std::string& path, realtime::Value value) {
    service->Set(path, std::move(value));
    me.Client().Sync();
    Settle();
  }

  // Moves the network's clock on, and not the device's.
  static void PassDays(double days) {
    auto& clock = social::Container::NetworkTimestamp();
    const auto later = std::make_shared<social::FakeNetworkTimestamp>();
    later->SetFakeTime(clock.SystemDate().AddDays(days));
    clock.SetInstance(later);
  }

  // The toast that is up a moment from now; "" if there is none.
  std::string Toast() {
    Wait(0.6);
    return IsVisible("PromptToast/Box") ? TextOf("PromptToast/Box") : "";
  }

  // Runs `open` on a stalled link, and watches the `LoadingState` at that path until the link is back.
  void ExpectAMessageUntilTheServerAnswers(const std::string& loading, const std::function<void()>& open) {
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    open();
    Wait(1);
    EXPECT_TRUE(IsVisible(loading + "/Spinner"));
    Wait(root->NetworkTimeout());
    EXPECT_FALSE(IsVisible(loading + "/Spinner"));
    EXPECT_EQ(TextOf(loading), services::Tr("serverSilent"));
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(1);
    EXPECT_FALSE(IsVisible(loading));
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("network time")));
  }

  Player me;
  Ref<ui::UIStack> stack;
  Ref<social::Container> root;
};

}  // namespace zembrel::test
