#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "realtime/client/reference.h"

namespace zembrel::realtime {

class LocalState;

// The operator's switches, the node `remoteConfig`. A key reads as its activated value, else as its default.
// Activated values are remembered across runs.
class RemoteConfig {
 public:
  enum class FetchStatus { None, Success, Failure };
  using Fetcher = std::function<void(Callback<Value>)>;

  RemoteConfig(LocalState& state, Fetcher fetcher, std::function<int64_t()> now);

  void SetDefaults(std::map<std::string, std::string> values) { defaults = std::move(values); }
  // Always asks the service; needs no sign-in. What it brings counts only after Activate.
  void Fetch(Callback<> done);
  // False if nothing new was fetched.
  bool Activate();

  FetchStatus LastFetchStatus() const { return status; }
  // Unix milliseconds of the last successful fetch.
  int64_t LastFetchTime() const { return fetchTime; }

  // "" for an unknown key.
  std::string GetString(const std::string& key) const;
  // A value that is not a whole number gives the default, and failing that 0.
  int64_t GetLong(const std::string& key) const;

 private:
  LocalState& state;
  Fetcher fetcher;
  std::function<int64_t()> now;
  std::map<std::string, std::string> defaults;
  Value active;
  std::optional<Value> fetched;
  FetchStatus status = FetchStatus::None;
  int64_t fetchTime = 0;
};

}  // namespace zembrel::realtime
