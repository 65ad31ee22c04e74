/*
 * Fills the podium slots of players and clans, whose scores are first shown with their word and
 * then checked for room. UpdateItem and a change of language both hand the score to
 * PodiumScore::Show, and the next late update lets Fit fall back to the bare number. Both kinds of
 * slot keep the value that they show, since the language handler is given no entry to read it
 * from.
 */
#include "social/ui/leaderboards/lists/podium_slots.h"

#include "services/localization/localization.h"
#include "shell/localization/live_text.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/portrait.h"
#include "social/ui/leaderboards/rows/user_rows.h"
#include "social/ui/profile/profile_panel.h"

namespace zembrel::social {
namespace {

constexpr const char* kScoreKey = "WeeklyScore";

}  // namespace

void PodiumScore::Show(Text& label, std::string worded, int value) {
  label.SetText(std::move(worded));
  bare = std::to_string(value);
  pending = true;
}

void PodiumScore::Fit(Text& label) {
  if (!pending) return;
  // Cleared before the measurement, so one Show leads to one check, and the bare number is not
  // measured in turn.
  pending = false;
  if (label.Layout().truncated) label.SetText(bare);
}

void UserMasterLeaderboardItem::Describe(Fields<UserMasterLeaderboardItem>& f) {
  f.Add(FIELD(avatar))
      .Add(FIELD(frame))
      .Add(FIELD(nameText))
      .Add(FIELD(clanIcon))
      .Add(FIELD(clanName))
      .Add(FIELD(score))
      .Add(FIELD(viewBtnPos))
      .Add(FIELD(userStatsProvider))
      .Add(FIELD(frameDecoration))
      .Add(FIELD(nameTextDecoration));
}

void UserMasterLeaderboardItem::OnCreate() {
  // A word that fits in one language may be too long in the next, so the score is worded and
  // measured anew.
  services::Localization::Instance().TextsChanged().Subscribe(
      this, [this] { fitted.Show(*score, ScoreText(data.orderBy), data.orderBy); });
}

void UserMasterLeaderboardItem::UpdateItem(const UserLeaderboardInfoEx& entry) {
  data = entry;
  nameText->SetText(ToRTLString(entry.name));
  ShowPortrait(*avatar, *frame, entry);
  // A slot can pass to another player when the order changes; the own look's subscription is then
  // replaced by an empty one.
  ownLook = entry.id == User::Id() ? FollowOwnLook(*nameText, *avatar, *frame) : Subscription();
  fitted.Show(*score, ScoreText(entry.orderBy), entry.orderBy);

  // The icon decides whether there is a clan: an entry with a clan name but no icon shows neither.
  const bool hasClan = !entry.clanIcon.empty();
  clanName->GetObject().SetActive(hasClan);
  clanName->SetText(ToRTLString(entry.clanName));
  clanIcon->GetObject().SetActive(hasClan);
  clanIcon->SetSprite(Container::Instance()->GetClanIcon(entry.clanIcon));

  InitDecoration(frameDecoration, entry.id);
  InitDecoration(nameTextDecoration, entry.id);
}

void UserMasterLeaderboardItem::OnPointerClick(const PointerEvent& event) {
  // Until the first UpdateItem there is no id, and a tap does nothing.
  if (!data.id.empty()) OfferProfileAsync(data, viewBtnPos, userStatsProvider).Forget();
}

std::string UserMasterLeaderboardItem::ScoreText(int value) const { return services::Tr(kScoreKey, value); }

void ClanMasterLeaderboardItem::Describe(Fields<ClanMasterLeaderboardItem>& f) {
  f.Add(FIELD(nameText)).Add(FIELD(clanIcon)).Add(FIELD(score));
}

void ClanMasterLeaderboardItem::OnCreate() {
  services::Localization::Instance().TextsChanged().Subscribe(
      this, [this] { fitted.Show(*score, services::Tr(kScoreKey, shownScore), shownScore); });
}

void ClanMasterLeaderboardItem::UpdateItem(const ClanLeaderboardInfoEx& entry) {
  shownScore = entry.orderBy;
  nameText->SetText(ToRTLString(entry.name));
  clanIcon->SetSprite(Container::Instance()->GetClanIcon(entry.icon));
  fitted.Show(*score, services::Tr(kScoreKey, shownScore), shownScore);
}

ZEMBREL_COMPONENT(UserMasterLeaderboardItem);
ZEMBREL_COMPONENT(ClanMasterLeaderboardItem);

}  // namespace zembrel::social
