/*
 * Shows what is left of each gem target. The row makes one counter per target and sets its
 * starting number without animation. As gems arrive, a counter only moves downward, and the step
 * to zero swaps the number for a check mark that pops in.
 */
#include "effects/hud/gem_counters.h"

#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "puzzle/rules/block_type.h"
#include "shell/art/map_reader_manager.h"

namespace zembrel::effects {
namespace {

constexpr float kCheckPopSeconds = 0.2f;

}  // namespace

ZEMBREL_COMPONENT(GemCounter);
ZEMBREL_COMPONENT(GemCounters);

void GemCounter::Describe(Fields<GemCounter>& f) {
  f.Add(FIELD(icon)).Add(FIELD(count));
  f.Add(FIELD(check)).Add(FIELD(checkVfx));
}

void GemCounter::Show(const std::string& type, int left) {
  gemType = type;
  icon->SetSprite(GemTargetIcon(type));
  ShowCount(left);
}

void GemCounter::RefreshGemLeftCountShow(int left) {
  // If 1 is shown and a late gem brings 2, it is ignored. A repeated 0 does not replay the pop
  // either.
  if (left >= shownLeft) return;
  ShowCount(left);
  if (left > 0) return;
  check->SetLocalScale(0);
  TweenScale(check, 1, kCheckPopSeconds).SetEase(Ease::OutBack).OnComplete([vfx = checkVfx] { vfx->SetActive(true); });
}

void GemCounter::ShowCount(int left) {
  shownLeft = left;
  // The text is blanked rather than its object switched off, because that object also holds the
  // check mark.
  count->SetText(left > 0 ? std::to_string(left) : "");
  check->SetActive(left <= 0);
}

void GemCounters::Show(const puzzle::GemModeData& gems) {
  GetObject().DestroyChildren();
  counters.clear();
  for (size_t i = 0; i < gems.targetGemTypes.size(); ++i) {
    counters.push_back(Instantiate(optionTarget, GetObject()));
    // Each type needs a count at the same index; `at` throws if there are fewer counts than types.
    counters.back()->Show(gems.targetGemTypes[i], gems.targetGemLeft.at(i));
  }
}

bool GemCounters::ReadsFromTheRight() const {
  // `counters` keeps the order of the targets, so a first counter that stands later among the
  // siblings means a reversed row. A single counter never counts as reversed.
  return counters.size() > 1 &&
         counters.front()->GetObject().SiblingIndex() > counters.back()->GetObject().SiblingIndex();
}

Sprite GemTargetIcon(std::string_view gemType) {
  return Provided<shell::MapReaderManager>().GetUIIcon("gemtarget_" + std::string(puzzle::GemColor(gemType)));
}

}  // namespace zembrel::effects
