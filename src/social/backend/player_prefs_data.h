#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/date_time.h"

namespace zembrel::social {

// A small record that belongs to the device, kept as JSON in the stored settings. It is loaded on first use and
// changed in place; a damaged text is logged and the record starts empty. T is one of the three types below.
template <class T>
class PlayerPrefsData {
 public:
  // The one object of this run for that key and type.
  static PlayerPrefsData& GetInstance(const std::string& key);

  T& Get();
  // Does nothing if the record was never read.
  void Save() const;

 private:
  explicit PlayerPrefsData(std::string key) : key(std::move(key)) {}

  std::string key;
  std::optional<T> value;
};

struct HelpsOfDay {
  DateTime day;
  int count = 0;
};

// Oldest day first.
using HelpHistory = std::vector<HelpsOfDay>;
// When a player was last kicked from a clan: by clan id, then by player id.
using KickHistory = std::map<std::string, std::map<std::string, DateTime>>;
using MessageKeys = std::set<std::string>;

inline constexpr const char* kClanKickedHistoryKey = "clanKickedHistory";

// The signed-in player's own helps: another account on the device has helped in its own name, maybe in another clan.
PlayerPrefsData<HelpHistory>& StoredHelpHistory();
inline auto& StoredKickHistory() { return PlayerPrefsData<KickHistory>::GetInstance(kClanKickedHistoryKey); }
// Shared by the clan chat and the friend chats.
inline auto& StoredUnreadMessages() { return PlayerPrefsData<MessageKeys>::GetInstance("clanUnreadMessages"); }

}  // namespace zembrel::social
