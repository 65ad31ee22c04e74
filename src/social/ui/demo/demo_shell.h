#pragma once

#include <memory>
#include <vector>

#include "shell/panel_factories.h"
#include "ui/ui_stack.h"

namespace zembrel {
class Text;
class Toggle;
}  // namespace zembrel

// The social layer without the game around it: `--scene social-demo`.
namespace zembrel::social {

// Runs its tasks one after another, opens "MainPanel" and goes. It says why a task failed; one that cannot run again
// leaves it there.
class DemoLoadingPanel : public Component {
 public:
  class ITask {
   public:
    virtual ~ITask() = default;
    virtual Task<> RunAsync(std::function<void(float)> progress, CancellationToken token) = 0;
    // Whether it is run again after a failure, as a sign-in is until the link lets it through.
    virtual bool RunsAgainAfterAFailure() const { return false; }
  };

  static void Describe(Fields<DemoLoadingPanel>& f);

 private:
  // Not at creation, because the rest of the scene must have been created too.
  void OnFirstFrame() override { Run().Forget(); }
  Task<> Run();
  Task<> RunUntilDone(std::shared_ptr<ITask> task);

  Ref<ui::UIStack> uiStack;
  Ref<Text> problemText;
  std::vector<std::shared_ptr<ITask>> tasks;
};

// Tries every half second until the player is signed in, as the game does.
class LoginTask : public DemoLoadingPanel::ITask {
 public:
  Task<> RunAsync(std::function<void(float)> progress, CancellationToken token) override;
  bool RunsAgainAfterAFailure() const override { return true; }
};

// Prefers the template "Demo<name>": the framework's own form of a screen that the game replaces.
class DemoPanelFactory : public shell::TemplatePanelFactory {
 public:
  Task<Ref<ui::UIPanel>> CreatePanelAsync(std::string name, CancellationToken token = {}) override;
};

// Shows the player's level and currency. With `--dev`, a burst of taps on the clan toggle opens the debug panel.
class MainPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<MainPanel>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;
  void ShowPlayer();

  Ref<Text> levelText;
  Ref<Text> currencyText;
  Ref<Toggle> clanToggle;

  int tapsInBurst = 0;
  Subscription levelWatch;
  Subscription currencyWatch;
};

// Shows `inClan` while the player is in a clan, and `outOfClan` otherwise.
class ClanMembershipSwitch : public Component {
 public:
  static void Describe(Fields<ClanMembershipSwitch>& f);

 private:
  void OnCreate() override;

  Ref<Object> inClan;
  Ref<Object> outOfClan;
};

// Beside a button of the main panel: opens the `panel` of that name.
class OpenPanelButton : public Component {
 public:
  static void Describe(Fields<OpenPanelButton>& f) { f.Add(FIELD(panel), PanelNameAttribute{}); }

 private:
  void OnCreate() override;

  std::string panel;
};

}  // namespace zembrel::social
