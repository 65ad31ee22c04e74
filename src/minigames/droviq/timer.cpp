#include "minigames/droviq/timer.h"

#include "engine/async/scheduler.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/kit/remote_writes.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"

namespace zembrel::minigames::droviq {

void Timer::Init() {
  eventBus = HoldService<IEventBus>();
  watches.Add(Progress().Watch(social::Counter::Lives).Subscribe([this](int value) { life = value; }));
  watches.Add(social::OnLongValueChangedAsObservable(PlayerDB_Droviq::lastLifeRecoveryTime())
                  .Subscribe([this](std::int64_t value) {
                    if (value != 0) {
                      lastLifeRecoveryTime = value;
                      return;
                    }
                    // A new player's recovery period starts now.
                    lastLifeRecoveryTime = DateTime::Utc(Time::Now()).UnixMillis();
                    UpdateDataWithLvAsync(PlayerDB_Droviq::lastLifeRecoveryTime(), lastLifeRecoveryTime);
                  }));
  Register();
}

void Timer::Register() {
  if (eventBus) eventBus->Register(this, &Timer::OnGameStateChanged);
}

void Timer::Remove() {
  if (eventBus) eventBus->Remove(this, &Timer::OnGameStateChanged);
}

void Timer::Clear() {
  Remove();
  eventBus.reset();
  watches.Clear();
}

void Timer::OnGameStateChanged(const OnGameStateChangedEvemt& event) {
  switch (event.state) {
    case GameState::Start:
    case GameState::Restart:
    case GameState::StartCoinLevel:
      CurrentLevelTime = 0;
      playing = true;
      frozen = false;
      Time::SetScale(1);
      break;
    case GameState::Pause:
      playing = false;
      Time::SetScale(0);
      break;
    case GameState::Resume:
      playing = true;
      Time::SetScale(1);
      break;
    // A freeze is an announcement: it holds the clock without changing whether the level is being played, so a
    // freeze that ends under a pop-up does not start the clock there, and a resume during a freeze does not either.
    case GameState::Freeze: frozen = true; break;
    case GameState::Defreeze: frozen = false; break;
    default:
      playing = false;
      Time::SetScale(1);
      break;
  }
  elapse = playing && !frozen;
}

int Timer::IntervalDays(DateTime start, DateTime end) { return end.DaysSince(start); }

}  // namespace zembrel::minigames::droviq
