#include "social/game/weekly/weekly_master_leaderboard_anim.h"

#include "engine/async/wait.h"
#include "engine/scene/object_tweens.h"

namespace zembrel::social {
namespace {

constexpr float kHopHeight = 70;
constexpr float kHopSeconds = 0.22f;
constexpr float kCelebrationSeconds = 0.5f;

void PopIn(const Ref<Object>& label, float scale) {
  label->SetLocalScale(0);
  Sequence()
      .AppendInterval(0.2f)
      .Append(TweenScale(label, 1.3f * scale, 0.23f))
      .Append(TweenScale(label, 0.9f * scale, 0.11f))
      .Append(TweenScale(label, scale, 0.06f));
}

void Grow(const Ref<Object>& part, float from, float to, float delay, float seconds) {
  part->SetLocalScale(from);
  TweenScale(part, to, seconds).SetDelay(delay);
}

}  // namespace

void WeeklyMasterLeaderboardAnim::Describe(Fields<WeeklyMasterLeaderboardAnim>& f) {
  f.Add("avatar", &WeeklyMasterLeaderboardAnim::avatar)
      .Add("clanIcon", &WeeklyMasterLeaderboardAnim::clanIcon)
      .Add("nameText", &WeeklyMasterLeaderboardAnim::nameText)
      .Add("clanName", &WeeklyMasterLeaderboardAnim::clanName);
}

void WeeklyMasterLeaderboardAnim::PlayTopItemsInitAnimation(bool isCurrent) {
  if (!rest) {
    rest = {avatar->LocalPosition().y, avatar->LocalScale().x, clanIcon->LocalScale().x, nameText->LocalScale().x,
            clanName->LocalScale().x};
  }
  Grow(avatar, 0.9f * rest->avatarScale, rest->avatarScale, 0.183f, 0.083f);
  Grow(clanIcon, 0, rest->clanIconScale, 0.4f, 0.1f);
  PopIn(nameText, rest->nameScale);
  PopIn(clanName, rest->clanNameScale);
  Hop(isCurrent).Forget();
}

Task<> WeeklyMasterLeaderboardAnim::Hop(bool isCurrent) {
  co_await TweenY(avatar, Space::Local, rest->avatarY + kHopHeight, kHopSeconds);
  co_await TweenY(avatar, Space::Local, rest->avatarY, kHopSeconds);
  const Ref<Object> celebration = GetObject().Find("UpgradeVFX");
  if (!isCurrent || !celebration) co_return;
  celebration->SetActive(true);
  co_await Delay(kCelebrationSeconds);
  celebration->SetActive(false);
}

ZEMBREL_COMPONENT(WeeklyMasterLeaderboardAnim);

}  // namespace zembrel::social
