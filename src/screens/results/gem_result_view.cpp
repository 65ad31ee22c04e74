/*
 * Plays the end of a gem level as a timed sequence. Both paths build one card for each kind of gem
 * and fit the row before their first delay, so the row is complete by the time it fades in. A win
 * then pops the gems and checks them; a loss gives each card its final state at once.
 */
#include "screens/results/gem_result_view.h"

#include "effects/hud/gem_counters.h"
#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "shell/audio/play_sfx.h"
#include "ui/stepped_animations.h"

namespace zembrel::screens {
namespace {

using shell::PlaySfx;
using ui::FadeIn;

constexpr float kMissedGemScale = 1.3f;

// Runs separately for each card: the check mark waits for the pop and another 100 ms.
Task<> PopAndCheck(Ref<Object> option, CancellationToken token) {
  const Ref<Object> gem = option->Find("Gem");
  gem->SetActive(true);
  co_await ui::ExpandTwice(gem, 0.2f, 1.6f, 0.2f, 1.4f, 0.1f);
  co_await DelayMs(100, token);
  option->Find("Check")->SetActive(true);
}

}  // namespace

ZEMBREL_COMPONENT(GemResultView);

void GemResultView::Describe(Fields<GemResultView>& f) {
  f.Add(FIELD(textCollection)).Add(FIELD(uisCollection)).Add(FIELD(option));
}

Ref<Object> GemResultView::AddOption(const std::string& gemType) {
  const Ref<Object> added = Instantiate(option, uisCollection);
  added->Find("Gem")->Get<Image>()->SetSprite(effects::GemTargetIcon(gemType));
  return added;
}

// A level asks for up to five kinds of gems, and five cards are wider than the screen: the row takes the width that
// they need and shrinks to the room that it has, rather than run off the edge.
void GemResultView::FitRow() {
  // Measured once, before the first fit changes the width; a later measure would take the fitted
  // width for the room.
  if (!room) room = uisCollection->Size().x;
  FitRowToRoom(*uisCollection, *room);
}

Task<> GemResultView::PlayWin(puzzle::GemModeData gems, CancellationToken token) {
  for (const std::string& type : gems.targetGemTypes) AddOption(type);
  FitRow();
  co_await DelayMs(500, token);
  FadeIn(textCollection, 0.4f);
  co_await DelayMs(300, token);
  PlaySfx("CheckDiamond");
  FadeIn(uisCollection, 0.4f);
  co_await DelayMs(300, token);
  // The pops are not awaited, so the cards move together. Every child of the row is taken for a
  // card.
  for (const Ref<Object>& shown : uisCollection->Children()) PopAndCheck(shown, token).Forget();
  co_await DelayMs(800, token);
}

Task<> GemResultView::PlayLose(puzzle::GemModeData gems, CancellationToken token) {
  for (size_t i = 0; i < gems.targetGemTypes.size(); ++i) {
    const int left = gems.targetGemLeft.at(i);
    const Ref<Object> added = AddOption(gems.targetGemTypes[i]);
    added->Find("Gem")->SetActive(true);
    added->Find("Gem")->SetLocalScale(kMissedGemScale);
    added->Find("Left")->Get<Text>()->SetText(std::to_string(left));
    // With 3 missing the card shows the number; with 0 it shows the check mark.
    added->Find(left > 0 ? "Left" : "Check")->SetActive(true);
  }
  FitRow();
  co_await DelayMs(1000, token);
  FadeIn(textCollection, 0.4f);
  co_await DelayMs(500, token);
  FadeIn(uisCollection, 1);
  PlaySfx("CheckDiamond");
  co_await DelayMs(800, token);
}

}  // namespace zembrel::screens
