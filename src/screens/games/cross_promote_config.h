#pragma once

#include <string>

namespace zembrel::screens {

// One sister game. The members are spelt as in the file.
struct CrossPromoteData {
  int Rank = 0;
  std::string TitleAndroid;
  std::string TitleiOSWorld;
  std::string TitleiOSChina;
  std::string UrlAndroid;
  std::string UrliOSWorld;
  std::string UrliOSChina;
  std::string Icon;
  std::string Poster;
  std::string AndroidPrefix;
  std::string iOSPrefix;
};

struct CrossPromoteConfig {
  CrossPromoteData Tarnwick;
  CrossPromoteData Droviq;
  CrossPromoteData Marzipo;
};

// The sister games that the other-games page lists: `Provided<CrossPromoteConfigManager>()`.
class CrossPromoteConfigManager {
 public:
  // Reads data/cross_promote.json. A member that the file lacks stays empty.
  void LoadCrossPromoteConfig();
  const CrossPromoteConfig& Config() const { return config; }

 private:
  CrossPromoteConfig config;
};

}  // namespace zembrel::screens
