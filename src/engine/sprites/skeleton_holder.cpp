/*
 * Sets up the player from the template's fields when the owning component starts it, and turns an
 * exception into a log entry.
 */
#include "engine/sprites/skeleton_holder.h"

#include <fmt/format.h>

#include "engine/core/log.h"

namespace zembrel {

void SkeletonHolder::Describe(Fields<SkeletonHolder>& f) {
  f.Add(FIELD(skeleton)).Add(FIELD(skin)).Add(FIELD(animation)).Add(FIELD(loop)).Add(FIELD(timeScale));
}

void SkeletonHolder::StartSkeleton(const Object& object) {
  // Without a path the player stays unloaded, and game code may still load it through `Player()`.
  if (skeleton.empty()) return;
  try {
    player.Load(skeleton);
    if (!skin.empty()) player.SetSkin(skin);
    if (!animation.empty()) player.SetAnimation(0, animation, loop);
    player.SetTimeScale(timeScale);
  } catch (const std::exception& error) {
    Log(LogLevel::Unhandled, fmt::format("{}: the skeleton cannot be shown: {}", object.Path(), error.what()));
  }
}

}  // namespace zembrel
