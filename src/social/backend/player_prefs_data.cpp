/*
 * Turns small device records into JSON text in the stored settings and back. Each record type has
 * its own Read and Write overloads, and GetInstance keeps one object for each type and key, so
 * callers share the same value. Get loads the text once; changes made through it stay in memory
 * until Save writes the whole record back.
 */
#include "social/backend/player_prefs_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

using Json = nlohmann::json;

constexpr int kMostHelpsADay = 1'000'000;

template <class T>
struct Instances {
  std::map<std::string, PlayerPrefsData<T>> byKey;
};

DateTime ReadDate(const std::string& text) {
  const auto date = DateTime::Parse(text);
  if (!date) throw InvalidArgument(text + " is not a date");
  return date->ToLocalTime();
}

void Read(const Json& json, MessageKeys& keys) { json.get_to(keys); }
Json Write(const MessageKeys& keys) { return keys; }

void Read(const Json& json, HelpHistory& history) {
  RejectHugeFloats(json);
  for (const Json& pair : json.get<std::vector<Json>>()) {
    // Brings a count into range: -3 reads as 0, and 2,000,000 as 1,000,000.
    const int helps = std::clamp(pair.at("Item2").get<int>(), 0, kMostHelpsADay);
    history.push_back({ReadDate(pair.at("Item1").get<std::string>()), helps});
  }
}

Json Write(const HelpHistory& history) {
  Json json = Json::array();
  for (const auto& [day, count] : history) {
    json.push_back({{"Item1", day.ToIso()}, {"Item2", count}});
  }
  return json;
}

void Read(const Json& json, KickHistory& history) {
  for (const auto& [clanId, kicks] : json.get<std::map<std::string, std::map<std::string, std::string>>>()) {
    for (const auto& [userId, time] : kicks) {
      history[clanId][userId] = ReadDate(time);
    }
  }
}

Json Write(const KickHistory& history) {
  Json json = Json::object();
  for (const auto& [clanId, kicks] : history) {
    for (const auto& [userId, time] : kicks) {
      json[clanId][userId] = time.ToIso();
    }
  }
  return json;
}

}  // namespace

template <class T>
PlayerPrefsData<T>& PlayerPrefsData<T>::GetInstance(const std::string& key) {
  // Map nodes do not move, so a returned reference stays valid as later keys are added. For a
  // known key the held object is kept.
  return Shared<Instances<T>>().byKey.try_emplace(key, PlayerPrefsData(key)).first->second;
}

template <class T>
T& PlayerPrefsData<T>::Get() {
  if (value) return *value;
  value.emplace();
  const std::string text = Shared<StoredSettings>().GetString(key);
  try {
    if (NestsTooDeeply(text)) throw InvalidArgument("it nests too deeply");
    if (!text.empty()) Read(Json::parse(text), *value);
  } catch (const std::exception& error) {
    LogError("The stored setting {} is damaged, starting it empty: {}", key, error.what());
    // A Read that throws midway, say at a bad date in the third pair, has already stored the first
    // two; this drops them.
    value.emplace();
  }
  return *value;
}

template <class T>
void PlayerPrefsData<T>::Save() const {
  if (value) Shared<StoredSettings>().SetString(key, Write(*value).dump());
}

PlayerPrefsData<HelpHistory>& StoredHelpHistory() {
  // Before each player had their own, the device kept one history for all: it goes to the first who helps.
  constexpr const char* kSharedKey = "helpHistory";
  const std::string key = std::string(kSharedKey) + "/" + User::Id();
  auto& settings = Shared<StoredSettings>();
  // The move has to come before the instance's first Get, which keeps what it read for the rest of
  // the run. A player who already has a key leaves the shared text in place.
  if (settings.HasKey(kSharedKey) && !settings.HasKey(key)) {
    settings.SetString(key, settings.GetString(kSharedKey));
    settings.DeleteKey(kSharedKey);
  }
  return PlayerPrefsData<HelpHistory>::GetInstance(key);
}

// The template bodies are in this file, so a further type needs its Read, its Write and a line
// here.
template class PlayerPrefsData<HelpHistory>;
template class PlayerPrefsData<KickHistory>;
template class PlayerPrefsData<MessageKeys>;

}  // namespace zembrel::social
