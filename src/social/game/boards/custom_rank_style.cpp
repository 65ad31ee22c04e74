/*
 * Styles a leaderboard row by its place and by whether it is highlighted. A refresh of the row or
 * a change of highlight runs the whole update again, which reads both afresh, so no earlier state
 * can linger. Unset texts and images are skipped, which lets one component serve player and clan
 * rows.
 */
#include "social/game/boards/custom_rank_style.h"

#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {
namespace {

// Also the slot in `rank2Sprite` of the badge that all later places share.
constexpr int kPodiumPlaces = 3;
constexpr Color kMain = Color::FromRgb(0x21658F);
constexpr Color kMinor = Color::FromRgb(0x6682D1);
constexpr Color kClanName = Color::FromRgb(0x4164D4);
constexpr Color kClanScoreHeader = Color::FromRgb(0xAC6752);

}  // namespace

void CustomRankStyle::Describe(Fields<CustomRankStyle>& f) {
  f.Add(FIELD(offsetIndex))
      .Add(FIELD(rankText))
      .Add(FIELD(tmpText))
      .Add(FIELD(rankBgImg))
      .Add(FIELD(rank2Sprite))
      .Add(FIELD(highlightRankSprite))
      .Add(FIELD(userNameText))
      .Add(FIELD(clanNameText))
      .Add(FIELD(scoreHeader))
      .Add(FIELD(scoreText))
      .Add(FIELD(capacityHeader))
      .Add(FIELD(capacityText))
      .Add(FIELD(capacityBg))
      .Add(FIELD(highlightClanCapacitySprite))
      .Add(FIELD(normalClanCapacitySprite))
      .Add(FIELD(mainColor))
      .Add(FIELD(minorColor));
}

void CustomRankStyle::OnCreate() {
  const Ref<BaseListItem> row = Get<BaseListItem>();
  if (!row) return;
  row->OnRefresh().Subscribe(this, [this] { UpdateView(); });
  Get<Highlightable>()->onHighlightChanged.Subscribe(this, [this] { UpdateView(); });
  // Shows the state the row already has, without waiting for the next event.
  UpdateView();
}

void CustomRankStyle::UpdateView() {
  // Counts from zero: a row at 0 with an offset of 3 gives 3, so it reads "4" and gets the shared
  // badge.
  const int index = Get<BaseListItem>()->Index() + offsetIndex;
  const bool isOwn = Get<Highlightable>()->IsHighlight();
  if (rankText) rankText->SetText(std::to_string(index + 1));
  if (tmpText) tmpText->GetObject().SetActive(index >= kPodiumPlaces);
  if (capacityBg) capacityBg->SetSprite(isOwn ? highlightClanCapacitySprite : normalClanCapacitySprite);
  if (rankBgImg) ShowBadge(index, isOwn);
  ShowColors(isOwn);
}

void CustomRankStyle::ShowBadge(int index, bool isOwn) const {
  const int place = std::clamp(index, 0, kPodiumPlaces);
  Sprite badge = place < std::ssize(rank2Sprite) ? rank2Sprite[place] : Sprite();
  // An own row on the podium keeps its place's badge; only from the fourth place on does the
  // highlight replace it.
  if (isOwn && place == kPodiumPlaces && highlightRankSprite) badge = highlightRankSprite;
  rankBgImg->SetSprite(badge);
  rankBgImg->SetEnabled(static_cast<bool>(badge));
}

void CustomRankStyle::ShowColors(bool isOwn) const {
  const auto paintMain = [&](const Ref<Text>& text, Color usual) {
    if (text) text->SetColor(isOwn ? kOwnRowMain : mainColor.value_or(usual));
  };
  const auto paintMinor = [&](const Ref<Text>& text, Color usual) {
    if (text) text->SetColor(isOwn ? kOwnRowMinor : minorColor.value_or(usual));
  };
  paintMain(scoreText, kMain);
  // A user name text marks a player's row, where the clan name is secondary; without one the clan
  // name is the title. A set `mainColor` or `minorColor` replaces these defaults, but never an own
  // row's colors.
  if (userNameText) {
    paintMain(userNameText, kMain);
    paintMinor(clanNameText, kMinor);
    paintMinor(scoreHeader, kMinor);
  } else {
    paintMain(clanNameText, kClanName);
    paintMain(capacityText, kMain);
    paintMinor(capacityHeader, kMinor);
    paintMinor(scoreHeader, kClanScoreHeader);
  }
}

ZEMBREL_COMPONENT(CustomRankStyle);

}  // namespace zembrel::social
