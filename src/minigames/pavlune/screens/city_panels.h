#pragma once

#include <functional>
#include <string>

#include "engine/async/subscription.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/screens/looks.h"
#include "ui/ui_panel.h"

namespace zembrel {
class Button;
}

// What the city's panels share: the services they find, the pop-in, their place under the city's canvas, and a close
// that takes only the panel's own place on the stack.
namespace zembrel::pavlune {

// The play engine of the host's registry; throws when the game is not entered.
GamePlay_Pavlune& CityPlay();
// The city's panel stack, from the city's locator; null outside the game.
Ref<ui::UIStack> CityStack();
// The visit's cached values of the player; throws outside a visit.
PlayerDBCache_Pavlune& Cache();
// A sound of the city's catalogue, as an effect.
void PlayCitySound(const std::string& name);
// The pop-in of every city pop-up: to 1.05 in 0.1 s and back, on unscaled time.
void PopIn(Object& panel);
// Under the play engine's canvas, keeping the local placement, so that the panel draws in the city's canvas.
void MoveUnderCityCanvas(Object& panel);
// Binds a handler to a button for as long as the subscriptions are kept.
void OnClick(const Ref<Button>& button, Subscriptions& bindings, std::function<void()> handler);
// Whether a panel whose name holds `name`, other than `except`, is on the city's stack.
bool CityStackHolds(std::string_view name, const ui::UIPanel* except = nullptr);

// A city pop-up. Its close pops the stack only while the panel is its top, and only once: a late or a second close
// (a button, then the end of a tween) never takes another panel's place.
class CityPanel : public ui::UIPanel {
 public:
  bool IsClosing() const { return closing; }

 protected:
  void CloseOnce();
  // For a close that something may have covered the panel before (time up over a purchase, a panel over a tip): the
  // panel counts as closing from the call, and goes as soon as it is on top again, once no push or pop is under way.
  Task<> CloseOnceOnTop();
  // For a close that waits on something first (play or retry waits on the chosen boosters' stock): `ready` is made and
  // awaited, then the panel closes and `then` runs, unless it began closing meanwhile. A call on a closing panel, or
  // while an earlier one still waits, does nothing.
  Task<> CloseOnceAfter(std::function<Task<>()> ready, std::function<void()> then);
  // Subscriptions and listeners of one entry; cleared when the panel exits.
  Subscriptions bindings;

 private:
  bool closing = false;
  // A `CloseOnceAfter` waits for its `ready`.
  bool waitingToClose = false;
};

}  // namespace zembrel::pavlune
