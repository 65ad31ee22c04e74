// The game's forms of the profile and of its button. Templates choose them by name.
#include "social/game/user_stats_provider.h"
#include "social/ui/profile/avatar.h"
#include "social/ui/profile/open_profile.h"
#include "social/ui/profile/profile_panel.h"

namespace zembrel::social {
namespace {

// Its level is the number of adventure levels won.
class ProfilePanel_new : public ProfilePanel {
  std::int64_t ShownLevel() const override { return SafeGetInt(data.stats, "level"); }
  // A peer may store any number among his statistics.
  std::string ShownStat(const std::string& name) const override {
    return std::to_string(ShownStatistic(name, data.stats[name]));
  }
};

// It waits for the statistics as long as any other call would.
class SelfProfileEntrance : public AvatarBtn {
  Task<> OnBtnClick() override { return ShowOwnProfileAsync(userStatsProvider); }
};

}  // namespace

ZEMBREL_COMPONENT(ProfilePanel_new);
ZEMBREL_COMPONENT(SelfProfileEntrance);

}  // namespace zembrel::social
