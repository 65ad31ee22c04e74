/*
 * Builds a row for each sister game that is not already a mini-game here, and opens the game's
 * store page at a tap. `GenerateItems` copies the template row and hands it the game's data;
 * `Init` then sets the texts, the pictures and the link that a later tap reads.
 */
#include "screens/games/cross_promote_page.h"

#include <utility>

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "screens/games/cross_promote_config.h"
#include "services/minigames/mini_game_manager.h"
#include "social/ui/core/open_link.h"

namespace zembrel::screens {
namespace {

// Empty for a game without a store page.
std::string GenerateTargetURL(const CrossPromoteData& data) {
  // Tested first, since the prefix alone would make a link that leads to no game.
  return data.UrlAndroid.empty() ? "" : data.AndroidPrefix + data.UrlAndroid;
}

}  // namespace

ZEMBREL_COMPONENT(CrossPromoteListItem);

void CrossPromoteListItem::Pictures::Describe(Fields<Pictures>& f) {
  f.Add(FIELD(title)).Add(FIELD(icon)).Add(FIELD(poster));
}

void CrossPromoteListItem::Describe(Fields<CrossPromoteListItem>& f) {
  f.Add(FIELD(transferButton)).Add(FIELD(titleText)).Add(FIELD(icon)).Add(FIELD(poster)).Add(FIELD(pictures));
}

void CrossPromoteListItem::Init(const CrossPromoteData& data) {
  GetObject().SetName("Promo" + data.TitleAndroid);
  titleText->SetText(data.TitleAndroid);
  SelectPosterAndIcon(data.TitleAndroid);
  targetURL = GenerateTargetURL(data);
  // A row may be filled again, as a native ad's slot fills its row each time it shows: a tap still opens one page.
  if (!std::exchange(listening, true)) transferButton->onClick.Subscribe(this, [this] { OnTransferButtonClicked(); });
}

// Reads `targetURL` at the tap, so a row filled again opens its latest page through the same
// subscription.
void CrossPromoteListItem::OnTransferButtonClicked() const { social::OpenLink(targetURL); }

void CrossPromoteListItem::SelectPosterAndIcon(const std::string& title) {
  // The title must match exactly, case included. The fallback takes the last entry, so the list
  // needs at least one.
  const auto own = std::ranges::find(pictures, title, &Pictures::title);
  const Pictures& shown = own == pictures.end() ? pictures.back() : *own;
  icon->SetSprite(shown.icon);
  poster->SetSprite(shown.poster);
}

ZEMBREL_COMPONENT(CrossPromotePage);

void CrossPromotePage::Describe(Fields<CrossPromotePage>& f) { f.Add(FIELD(row)).Add(FIELD(content)); }

// Titles and tags are compared without regard to case. With no manager nothing counts as playable,
// so every sister game gets its row.
bool IsPlayableHere(const CrossPromoteData& game) {
  const auto* manager = FindShared<services::MiniGameManager>();
  if (!manager) return false;
  const std::string tag = FoldCase(game.TitleAndroid);
  return std::ranges::any_of(
      manager->games, [&](const Ref<services::MiniGame>& each) { return each && FoldCase(each->GameTag()) == tag; });
}

void CrossPromotePage::GenerateItems() {
  const CrossPromoteConfig& config = Provided<CrossPromoteConfigManager>().Config();
  // The rows' order is the order of this list; `Rank` plays no part.
  for (const CrossPromoteData* game : {&config.Tarnwick, &config.Droviq, &config.Marzipo}) {
    if (!IsPlayableHere(*game)) Instantiate(row, content)->Init(*game);
  }
}

}  // namespace zembrel::screens
