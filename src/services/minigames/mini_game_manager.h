#pragma once

#include <functional>
#include <vector>

#include "services/minigames/mini_game.h"

namespace zembrel::services {

// Downloads the mini-games, and hands the screen to one and takes it back.
class MiniGameManager : public Component {
 public:
  static void Describe(Fields<MiniGameManager>& f);

  // Downloads the missing games one after another, and marks each that fails all its attempts (`DownloadFailed`)
  // until the next call tries it again. A call while that is under way joins it.
  Task<> Downloading();
  // False, with nothing shown, for a game that is not downloaded. An exit still under way is waited for first. The
  // host's camera, light, touch, time scale and volumes are taken over for the visit (`HostTakeover`). If the game's
  // Init fails, they are given back, the host keeps the screen and the caller gets the error.
  Task<bool> GameInit(Ref<IGame> game);
  // Ends the visit by the game's way out (`leave`), which starts `GameExit`, and gives the way out's task. The exit is
  // under way until both have ended: a call meanwhile gives the way out still running, if any, and starts nothing, so
  // that no teardown outlives its visit to reach the next.
  Task<> EndVisit(const std::function<Task<>()>& leave);
  // Gives the host back at once, and then its screen.
  Task<> GameExit(Ref<IGame> game);
  // Leaves the game that has the screen, if any, by its own way out; a game still being entered leaves as soon as it
  // has the screen.
  void LeaveVisit();

  Ref<Object> mainCanvas;
  Ref<Object> miniGameCanvas;
  Ref<Object> miniGameLoadingCanvas;
  std::vector<Ref<MiniGame>> games;

 private:
  Task<> DownloadMissingGames();
  // Takes the host over, and gives the game the screen once its Init has ended.
  Task<> Enter(Ref<IGame> game);
  bool ExitUnderWay() const;
  // Keeps `part` in `held` until it ends, so that an error nobody waits for is reported as it ends.
  void HoldWhileRunning(Task<>& held, const Task<>& part);
  Task<> GiveScreenBack(Ref<IGame> game);
  Task<> ForgetPrototypesOnceTornDown(std::string tag);

  Task<> downloading;
  // The exit's two parts while they run: the game's way out, and the host's part, which a game may start without
  // waiting for it.
  Task<> wayOut;
  Task<> givingBack;
  HostTakeover takeover;
  Ref<IGame> visiting;
  // From the call of `GameInit` until it ends; `leaveOnEntry` is set by a `LeaveVisit` meanwhile.
  bool entering = false;
  bool leaveOnEntry = false;
  // Counts the games' entries, so that a game entered again soon after its exit keeps its prototypes.
  int entries = 0;
};

// Spins the icon of the loading canvas.
class MiniGameLoading : public Component {
 public:
  static void Describe(Fields<MiniGameLoading>& f);

 private:
  void OnUpdate() override;

  Ref<Object> loadingIcon;
};

}  // namespace zembrel::services
