#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel::shell {

struct SaveRecord;

// The operator's switches: their defaults, and their values in this run.
class RemoteConfigSO : public Component {
 public:
  struct Item {
    static void Describe(Fields<Item>& f) { f.Add(FIELD(key)).Add(FIELD(value)); }

    std::string key;
    std::string value;
  };

  static void Describe(Fields<RemoteConfigSO>& f);

  // The defaults. Throws InvalidArgument if a key is listed twice.
  std::map<std::string, std::string> SrcConfigs() const;

  // Asks the service, briefly. Without an answer the values are those last fetched, or the defaults. A failure is
  // logged and leaves the configuration not ready.
  Task<> InitRemoteConfig();
  bool IsReady() const { return remoteConfigInitCompleted; }
  // The value in this run of a default key, once ready. Throws KeyNotFound for a key without a default.
  std::int64_t Value(std::string_view key) const;

  // Writes the nine switches into the record; fixed fallbacks when the configuration is not ready.
  void CopyTo(SaveRecord& record) const;

 private:
  std::vector<Item> items;
  bool remoteConfigInitCompleted = false;
  std::map<std::string, std::int64_t> remoteConfig;
};

}  // namespace zembrel::shell
