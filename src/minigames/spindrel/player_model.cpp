#include "minigames/spindrel/player_model.h"

#include "engine/core/log.h"
#include "minigames/spindrel/visit_services.h"
#include "platform/database.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::spindrel {

std::shared_ptr<PlayerModel> PlayerModel::Instance() {
  VisitServices* services = VisitServices::Instance();
  if (services && services->Locator().FindService<PlayerModel>()) return services->Locator().Hold<PlayerModel>();
  auto model = std::make_shared<PlayerModel>();
  // Outside a visit the model is the caller's own.
  if (services) services->Locator().AddService(model);
  model->LoadData().Forget();
  return model;
}

realtime::DbRef PlayerModel::Node(std::string_view key) {
  return social::DBCache::Root().Child("spindrel").Child("users").Child(social::User::Id()).Child(key);
}

Task<> PlayerModel::LoadData() {
  // Whoever let the model go while it loads, it finishes on a live one.
  const std::shared_ptr<PlayerModel> self = shared_from_this();
  LogInfo("Loading PlayerModel");
  curLevel.Set(co_await GetData(kCurLevel, 1));
  curTurboLevel.Set(co_await GetData(kCurTurboLevel, 1));
  levelModeBestScore.Set(co_await GetData(kLevelModeBestScore, 0));
  endlessModeBestScore.Set(co_await GetData(kEndlessModeBestScore, 0));
  turboEndlessModeBestScore.Set(co_await GetData(kTurboEndlessModeBestScore, 0));
  numberOfCheckoutInterfaces.Set(co_await GetData(kNumberOfCheckoutInterfaces, 0));
  SubscribeWriter(curLevel, kCurLevel);
  SubscribeWriter(curTurboLevel, kCurTurboLevel);
  SubscribeWriter(levelModeBestScore, kLevelModeBestScore);
  SubscribeWriter(endlessModeBestScore, kEndlessModeBestScore);
  SubscribeWriter(turboEndlessModeBestScore, kTurboEndlessModeBestScore);
  SubscribeWriter(numberOfCheckoutInterfaces, kNumberOfCheckoutInterfaces);
  dateLoaded = true;
}

void PlayerModel::SubscribeWriter(const Property<int>& cell, const char* key) {
  writers.Add(cell.Subscribe([key](int value) { SaveData(key, value).Forget(); }));
}

Task<int> PlayerModel::GetData(std::string key, int fallback) {
  const social::Snapshot node = co_await platform::GetValueAsync(Node(key));
  if (!node.Exists()) {
    LogInfo("GetData: {} {}", key, fallback);
    co_return fallback;
  }
  co_return social::ToInt(node);
}

Task<> PlayerModel::SaveData(std::string key, int value) { co_await platform::SetValueAsync(Node(key), value); }

void PlayerModel::Save() const {
  SaveData(kCurLevel, curLevel.Get()).Forget();
  SaveData(kCurTurboLevel, curTurboLevel.Get()).Forget();
  SaveData(kLevelModeBestScore, levelModeBestScore.Get()).Forget();
  SaveData(kTurboLevelModeBestScore, endlessModeBestScore.Get()).Forget();
  SaveData(kEndlessModeBestScore, endlessModeBestScore.Get()).Forget();
  SaveData(kTurboEndlessModeBestScore, turboEndlessModeBestScore.Get()).Forget();
}

void PlayerModel::Reset() {
  curLevel.Set(1);
  curTurboLevel.Set(1);
  levelModeBestScore.Set(0);
  endlessModeBestScore.Set(0);
  turboEndlessModeBestScore.Set(0);
  numberOfCheckoutInterfaces.Set(0);
}

void PlayerModel::Log() const {
  LogInfo("curLevel: {}", curLevel.Get());
  LogInfo("curTurboLevel: {}", curTurboLevel.Get());
  LogInfo("levelModeBestScore: {}", levelModeBestScore.Get());
  LogInfo("endlessModeBestScore: {}", endlessModeBestScore.Get());
  LogInfo("turboEndlessModeBestScore: {}", turboEndlessModeBestScore.Get());
  LogInfo("numberOfCheckoutInterfaces: {}", numberOfCheckoutInterfaces.Get());
}

}  // namespace zembrel::spindrel
