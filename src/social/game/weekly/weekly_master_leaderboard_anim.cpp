/*
 * Lowers a podium slot's avatar and parks it with the clan icon, then plays an entrance in which
 * the avatar hops up and lands while the other parts grow in. Both entry points record the rest
 * pose before they move or scale a part, and the targets are worked out from that record, so
 * repeated entrances do not drift. An avatar that was not parked makes the same hop from where it
 * stands.
 */
#include "social/game/weekly/weekly_master_leaderboard_anim.h"

#include "engine/async/wait.h"
#include "engine/scene/object_tweens.h"

namespace zembrel::social {
namespace {

constexpr float kHopHeight = 70;
constexpr float kParkedDrop = 94;
constexpr float kHopSeconds = 0.22f;
constexpr float kCelebrationSeconds = 0.5f;

// The label stays at zero for 0.2 s, swells to 1.3 times `scale`, dips to 0.9 and settles, 0.6 s
// in all.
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
  f.Add(FIELD(avatar)).Add(FIELD(clanIcon)).Add(FIELD(nameText)).Add(FIELD(clanName));
}

void WeeklyMasterLeaderboardAnim::ReSetPos(const Ref<Object>& parking) {
  RecordRestPose();
  Unpark();
  const Vec3 place = avatar->LocalPosition();
  // `avatarY` is in the rest parent's space, so the slot must be unparked before this and parked
  // after it. A rest height of 10 gives -84.
  avatar->SetLocalPosition({place.x, rest->avatarY - kParkedDrop, place.z});
  avatar->SetParent(parking, KeepPose::World);
  clanIcon->SetParent(parking, KeepPose::World);
}

void WeeklyMasterLeaderboardAnim::PlayTopItemsInitAnimation(bool isCurrent) {
  RecordRestPose();
  Grow(avatar, 0.9f * rest->avatarScale, rest->avatarScale, 0.183f, 0.083f);
  Grow(clanIcon, 0, rest->clanIconScale, 0.4f, 0.1f);
  PopIn(nameText, rest->nameScale);
  PopIn(clanName, rest->clanNameScale);
  Hop(isCurrent).Forget();
}

void WeeklyMasterLeaderboardAnim::RecordRestPose() {
  // A later call may find the parts parked or in mid-scale, which must not become the rest pose.
  if (rest) return;
  rest = {.parent = avatar->Parent(),
          .avatarIndex = avatar->SiblingIndex(),
          .avatarY = avatar->LocalPosition().y,
          .avatarScale = avatar->LocalScale().x,
          .clanIconScale = clanIcon->LocalScale().x,
          .nameScale = nameText->LocalScale().x,
          .clanNameScale = clanName->LocalScale().x};
}

void WeeklyMasterLeaderboardAnim::Unpark() const {
  if (avatar->Parent() == rest->parent) return;
  avatar->SetParent(rest->parent, KeepPose::World);
  avatar->SetSiblingIndex(rest->avatarIndex);
  clanIcon->SetParent(rest->parent, KeepPose::World);
}

Task<> WeeklyMasterLeaderboardAnim::Hop(bool isCurrent) {
  // Worked out in the rest parent's space and then converted, because the avatar may still be
  // parked. A rest height of 10 gives a top of 80.
  const Vec3 top = rest->parent->LocalToWorld({0, rest->avatarY + kHopHeight, 0});
  co_await TweenY(avatar, Space::Local, avatar->Parent()->WorldToLocal(top).y, kHopSeconds);
  Unpark();
  // This target is local to the rest parent, so Unpark must come first.
  co_await TweenY(avatar, Space::Local, rest->avatarY, kHopSeconds);
  const Ref<Object> celebration = GetObject().Find("UpgradeVFX");
  if (!isCurrent || !celebration) co_return;
  celebration->SetActive(true);
  co_await Delay(kCelebrationSeconds);
  celebration->SetActive(false);
}

ZEMBREL_COMPONENT(WeeklyMasterLeaderboardAnim);

}  // namespace zembrel::social
