#include "minigames/spindrel/player_model.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/spindrel/visit_services.h"
#include "platform/database.h"
#include "platform/reconnect.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/backend/values.h"
#include "social/backend/writers.h"

namespace zembrel::spindrel {
namespace {

social::IProgress& Progress() { return Provided<social::IProgress>(); }

int Converted(const social::Snapshot& node, std::string_view key, int fallback) {
  if (!node.Exists()) {
    LogInfo("GetData: {} {}", key, fallback);
    return fallback;
  }
  return social::ToInt(node);
}

}  // namespace

std::shared_ptr<PlayerModel> PlayerModel::Instance() {
  VisitServices* services = VisitServices::Existing();
  if (services && services->Locator().FindService<PlayerModel>()) return services->Locator().Hold<PlayerModel>();
  auto model = std::make_shared<PlayerModel>();
  // Outside a visit the model is the caller's own.
  if (services) services->Locator().AddService(model);
  // A visit's model loads for as long as the visit lasts.
  model->LoadData(services ? services->DestroyToken() : CancellationToken{}).Forget();
  return model;
}

realtime::DbRef PlayerModel::Node(std::string_view key) {
  return social::DBCache::Root().Child("spindrel").Child("users").Child(social::User::Id()).Child(key);
}

Task<> PlayerModel::LoadData(CancellationToken visit) {
  // Whoever let the model go while it loads, it finishes on a live one.
  const std::shared_ptr<PlayerModel> self = shared_from_this();
  LogInfo("Loading PlayerModel");
  // Read again from the start once the service is back, so that a visit begun offline still gets its progress; the
  // cells write nothing before they are loaded. A visit that has ended reads nothing more and writes nothing back.
  co_await platform::RepeatWhileOffline([this, visit] { return ReadValues(visit); }, visit);
  visit.ThrowIfCancelled();
  SubscribeRaise(curLevel, social::Level::Spindrel);
  SubscribeRaise(curTurboLevel, social::Level::SpindrelTurbo);
  SubscribeBest(levelModeBestScore, kLevelModeBestScore);
  SubscribeBest(endlessModeBestScore, kEndlessModeBestScore);
  SubscribeBest(turboEndlessModeBestScore, kTurboEndlessModeBestScore);
  SubscribeWriter(numberOfCheckoutInterfaces, kNumberOfCheckoutInterfaces);
  // A damaged best is taken down by the number read, where a raise would leave it above every score to come; the
  // service refuses the take once another device has stored a best there again.
  for (const auto& [key, stored] : unreadableBests)
    social::SendUnawaited(social::TakeDownPastAnIntAsync(Node(key), stored));
  dateLoaded = true;
}

Task<> PlayerModel::ReadValues(CancellationToken visit) {
  for (const auto& [cell, level, key] : {std::tuple{&curLevel, social::Level::Spindrel, kCurLevel},
                                         std::tuple{&curTurboLevel, social::Level::SpindrelTurbo, kCurTurboLevel}}) {
    visit.ThrowIfCancelled();
    const std::optional<int> stored = co_await Progress().Read(level);
    if (!stored) LogInfo("GetData: {} {}", key, 1);
    cell->Set(stored.value_or(1));
  }
  unreadableBests.clear();
  for (const auto& [cell, key] :
       {std::pair{&levelModeBestScore, kLevelModeBestScore}, std::pair{&endlessModeBestScore, kEndlessModeBestScore},
        std::pair{&turboEndlessModeBestScore, kTurboEndlessModeBestScore}}) {
    visit.ThrowIfCancelled();
    const social::Snapshot node = co_await platform::GetValueAsync(Node(key));
    cell->Set(Converted(node, key, 0));
    if (social::PastAnInt(node.GetValue())) unreadableBests.emplace_back(key, node.GetValue());
  }
  visit.ThrowIfCancelled();
  // Only a damaged record holds a count below 0, which would hold the interstitials back for as many results: it
  // counts from 0, which its writer then stores.
  numberOfCheckoutInterfaces.Set(std::max(0, co_await GetData(kNumberOfCheckoutInterfaces, 0)));
}

void PlayerModel::SubscribeWriter(const Property<int>& cell, const char* key) {
  writers.Add(cell.Subscribe([this, key](int value) {
    if (!gathered) return SaveData(key, value).Forget();
    gathered->emplace_back(Node(key), value);
  }));
}

void PlayerModel::SubscribeBest(const Property<int>& cell, const char* key) {
  writers.Add(cell.Subscribe([this, key](int value) {
    if (!gathered) return RaiseData(key, value);
    gathered->emplace_back(Node(key), realtime::Value::Raise(value));
  }));
}

void PlayerModel::SubscribeRaise(const Property<int>& cell, social::Level level) {
  writers.Add(cell.Subscribe([this, level](int value) {
    if (!gathered || gatheredLevel) return Progress().Raise(level, value);
    gatheredLevel.emplace(level, value);
  }));
}

void PlayerModel::InOneWrite(const std::function<void()>& changes) {
  if (gathered) return changes();
  gathered.emplace();
  gatheredLevel.reset();
  try {
    changes();
  } catch (...) {
    gathered.reset();
    throw;
  }
  social::Goods together = std::move(*gathered);
  gathered.reset();
  if (gatheredLevel) return Progress().Raise(gatheredLevel->first, gatheredLevel->second, std::move(together));
  if (together.empty()) return;
  social::BatchSubmitter write(social::DBCache::Root());
  for (auto& [node, value] : together) write.UpdateChild(social::GetPath(node), std::move(value));
  social::SuppressWriteCanceledException(write.CommitAsync()).Forget();
}

Task<int> PlayerModel::GetData(std::string key, int fallback) {
  co_return Converted(co_await platform::GetValueAsync(Node(key)), key, fallback);
}

// A write that the player drops as he takes the account back from another device fails with no one to tell.
Task<> PlayerModel::SaveData(std::string key, int value) {
  co_await social::SuppressWriteCanceledException(platform::SetValueAsync(Node(key), value));
}

void PlayerModel::RaiseData(const char* key, int value) {
  social::SuppressWriteCanceledException(platform::SetValueAsync(Node(key), realtime::Value::Raise(value))).Forget();
}

void PlayerModel::AddData(std::string key, int current, int increase) {
  SaveData(std::move(key), SaturatedSum(current, increase)).Forget();
}

void PlayerModel::Save() const {
  Progress().Raise(social::Level::Spindrel, curLevel.Get());
  Progress().Raise(social::Level::SpindrelTurbo, curTurboLevel.Get());
  RaiseData(kLevelModeBestScore, levelModeBestScore.Get());
  RaiseData(kEndlessModeBestScore, endlessModeBestScore.Get());
  RaiseData(kTurboEndlessModeBestScore, turboEndlessModeBestScore.Get());
}

void PlayerModel::Reset() {
  curLevel.Set(1);
  curTurboLevel.Set(1);
  levelModeBestScore.Set(0);
  endlessModeBestScore.Set(0);
  turboEndlessModeBestScore.Set(0);
  numberOfCheckoutInterfaces.Set(0);
  // The best scores, which the writers only raise, are stored as 0 too.
  if (!dateLoaded) return;
  for (const char* key : {kLevelModeBestScore, kEndlessModeBestScore, kTurboEndlessModeBestScore}) {
    SaveData(key, 0).Forget();
  }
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
