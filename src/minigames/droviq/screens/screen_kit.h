#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/async/tween.h"
#include "engine/scene/component.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/events.h"
#include "ui/ui_panel.h"

#include "engine/canvas/text.h"

namespace zembrel {
class Button;
}
namespace zembrel::shell {
class AdManager;
class IAudioManager;
}  // namespace zembrel::shell
namespace zembrel::ui {
class UIPanel;
class UIStack;
}  // namespace zembrel::ui

namespace zembrel::minigames::droviq {
struct PlayerData_Droviq;
}  // namespace zembrel::minigames::droviq

// What every screen of the game reaches for: its bus and stack, its texts and sounds, and the host's ads.
namespace zembrel::minigames::droviq::Screens {

// The game's bus; throws `InvalidOperation` outside the game, where no screen of it can be.
IEventBus& Bus();
// Sets the shared game state and publishes it.
void Publish(GameState state);
// The game's own panel stack.
Ref<ui::UIStack> Stack();

// The key's text in the game's dictionary, filled in and in display order; the key itself when it has none.
std::string GameText(std::string_view key, const std::vector<std::string>& args = {});
// The key's text in the game's dictionary followed by a space and `after`, in display order as one line.
std::string GameTextThen(std::string_view key, std::string_view after);
// `before`, then the key's text in the game's dictionary, then `after`, in display order as one line.
std::string GameTextBetween(std::string_view before, std::string_view key, std::string_view after = {});
// What `GameTexts` puts into a label: its key's text in the game's dictionary, if that has the key.
std::optional<std::string> GameTextOf(const Text& label);
// Runs `refresh` each time the game's texts come in a newly chosen language, for as long as `owner` lives.
void FollowGameTexts(Mortal* owner, std::function<void()> refresh);
// The host's dictionary, for the keys that the host's screens share with these.
std::string HostText(std::string_view key, const std::vector<std::string>& args = {});

// A sound of the host's list, which holds the bundle's own while the game runs.
void PlaySfx(const std::string& name);
shell::IAudioManager& Audio();
// The host's ad pacing; null where the host has none.
shell::AdManager* Ads();
bool CanShowInterstitial();
// Counts a reward ad watched at `nowMillis` among its UTC day's: the first of a day that the count was not stamped
// with starts it again, so no view of an earlier day counts against this one.
void CountRewardView(PlayerData_Droviq& player, std::int64_t nowMillis);
// Counts the ad for a life watched at `givenAt`, the moment that went with its life to `lastLifeAdTime`, unless it is
// the one that the record counted last; one of an earlier UTC day than `nowMillis` is only noted. A moment before the
// last one counted is another ad all the same, watched on a device whose clock has been set back. Returns whether the
// record changed.
bool CountLifeAd(PlayerData_Droviq& player, std::int64_t givenAt, std::int64_t nowMillis);

// The UI icon of that name in the sprite catalogue; an empty sprite, logged, when it has none.
Sprite UiIcon(const std::string& name);
const std::map<std::string, Sprite>& UiIcons();

// The pop-in that every pop-up of the game plays on entering: to 1.05 and back, each in 0.1 s of unscaled time.
Tween PopIn(Ref<Object> target);
// Lets the panel's base enter, which its own enter does not wait for, play on. Until it has played, the panel takes
// no tap: a finger still tapping what lay there a moment before, such as the pile, presses none of its buttons before
// the window that holds them has come in.
void EnterBeforeTaps(ui::UIPanel& panel, Task<> baseEnter);

// Binds a handler to the button's taps until the subscription ends. While the handler's task runs, further taps on
// that button are ignored, so a second tap neither buys, grants nor closes twice.
Subscription OnClickOnce(const Ref<Button>& button, std::function<Task<>()> handler);
Subscription OnClick(const Ref<Button>& button, std::function<void()> handler);

// Removes only this panel, and only once: at once when it is on top, else as soon as the panels above it have gone.
// `closed` remembers that it was asked; a second call does nothing.
void CloseOnce(ui::UIPanel& panel, bool& closed);

// The user's milliseconds since 1970, by the game's clock.
std::int64_t NowMillis();
// Along x, the side where a line starts: -1 at the left, 1 at the right in a language read from the right. A page
// that has been read leaves that way.
float TowardsLineStart();

}  // namespace zembrel::minigames::droviq::Screens

namespace zembrel::minigames::droviq {

// A pop-up of the game. Its enter starts the base enter, runs `Init` and plays the pop-in, on unscaled time so that
// it also plays in a paused level; its exit waits for the base exit and then runs `Clear`, which by default ends the
// button bindings kept in `clicks`.
class PopupPanel : public ui::UIPanel {
 protected:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  virtual void Init() {}
  virtual void Clear() { clicks.Clear(); }

  Subscriptions clicks;
};

// Puts the labels below its object into the game's language: each label whose text is a key ("@dqHomePlay") that the
// game's dictionary has shows that text instead, also after the player chooses another language. Labels with keys of
// the host keep following the host.
class GameTexts : public Component {
 public:
  static void Describe(Fields<GameTexts>& f) {}

 protected:
  void OnCreate() override;

 private:
  void Show();

  std::vector<std::pair<Ref<Text>, std::string>> keyed;
};

// A label that shows a text of the game's dictionary with its blanks filled in. Fields, with those of Text: key, args.
class GameText : public Text {
 public:
  static void Describe(Fields<GameText>& f);

 protected:
  void OnCreate() override;

 private:
  std::string key;
  std::vector<std::string> args;
};

}  // namespace zembrel::minigames::droviq
