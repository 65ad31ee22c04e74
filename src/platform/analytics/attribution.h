#pragma once

#include <string>

namespace zembrel::platform {

// Where the game was installed from, as attribution is told.
enum class AppStore {
  Unknown,
  Platform,  // the store of the platform that the game runs on
};

// Stands in for the attribution service: one instance for each app key, kept for the run. It remembers what it is
// told, records each connect in the `EventLog` and sends nothing anywhere.
class Attribution {
 public:
  explicit Attribution(std::string appKey) : appKey(std::move(appKey)) {}

  // The instance for that key, made on first use.
  static Attribution& Instance(const std::string& appKey);

  const std::string& AppKey() const { return appKey; }
  bool IsOptedIn() const { return optedIn; }
  void OptIn() { optedIn = true; }
  AppStore Store() const { return store; }
  void SetStore(AppStore value) { store = value; }
  void Connect() const;

 private:
  std::string appKey;
  bool optedIn = false;
  AppStore store = AppStore::Unknown;
};

}  // namespace zembrel::platform
