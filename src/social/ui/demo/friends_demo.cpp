// A small card collection and a small event, so that the demo can open their panels. Templates choose them by name.
#include "engine/canvas/text.h"
#include "services/localization/localization.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "social/ui/core/container.h"
#include "social/ui/friends/cards/card_gift.h"
#include "social/ui/friends/invitations/invite_provider.h"
#include "social/ui/friends/user_recommend.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

// Set 3, card 12, whose key is "3-12".
constexpr CardId kDemoCard{3, 12};

// In the player's record, where friends can read it.
DbRef Copies(const std::string& userId, const std::string& cardKey) {
  // One number per card, as in users' child "<userId>/demoCards/3-12".
  return DBCache::Users().Child(JoinKeys({userId, "demoCards", cardKey}));
}

DbRef OwnDemoCard() { return Copies(User::Id(), CardKey(kDemoCard.setId, kDemoCard.cardId)); }

// Holds no counts itself: each one is read from and written to the database, so SearchCard works
// for a friend's id as well as the player's own. Changes are sent as increments, so two that
// overlap add up instead of one overwriting the other.
class DemoCollection final : public IHandleCard, public IReceiveCard {
 public:
  Task<int> SearchCard(int setId, int cardId, std::string userId) override {
    return GetIntValueAsync(Copies(userId, CardKey(setId, cardId)));
  }
  void AddCard(int setId, int cardId, int count) override {
    SendUnawaited(IncAsync(Copies(User::Id(), CardKey(setId, cardId)), count));
  }
  // Taking one copy away is an increment of -1. Nothing here stops at zero, so a caller checks the
  // count first, as GiveCardAsync does.
  void DeleteCard(int setId, int cardId, int count) override { AddCard(setId, cardId, -count); }
  // The key is used as it comes, because CollectWaitingCards passes on only keys that ParseCardKey
  // accepts. The giver makes no difference to the count.
  void ReceiveCard(const std::string& cardKey, const std::string&) override {
    SendUnawaited(IncAsync(Copies(User::Id(), cardKey), 1));
  }
};

// A weekly event for everyone, in which every accepted invitation is a match.
class DemoEvent final : public IActivityInviteFriendsDaoProvider {
 public:
  int GetUnlockLevel() const override { return 0; }
  // Taken from the shared clock, so a fake time set in the debug panel can move the event to
  // another week.
  std::string CycleKey() const override { return LeaderboardWeeklyKey(Container::NetworkTimestamp().SystemDate()); }
  DbRef GetInvitationListDbRef(const std::string& userId, const std::string& cycleKey) const override {
    // The cycle comes before the user in the path, so a new week's key leads to a new list and the
    // old lists need no clearing.
    return DBCache::Root().Child(JoinKeys({"eventInvitations", cycleKey, userId}));
  }
  Task<std::vector<std::string>> GetSuggestionList() override {
    // Uses the same offers as the friend recommendations, reduced to their ids; DismissSuggestion
    // below removes from that same source.
    const auto offers = co_await FriendOffers::LoadAsync();
    std::vector<std::string> ids;
    for (const UserRecommendData& offer : offers) ids.push_back(offer.userId);
    co_return ids;
  }
  Task<std::vector<std::string>> GetExcludeList() override { return FromResult(std::vector<std::string>()); }
  Task<> DismissSuggestion(std::string userId) override {
    FriendOffers::Dismiss(userId);
    return {};
  }
  Task<bool> CheckRequestAccepted(std::string, std::string) override { return FromResult(true); }
};

// Gives the container its card hooks.
class DemoCardHooks : public Component {
  void OnCreate() override {
    // One object serves both hooks, so cards given away and cards received change the same counts.
    // Without the first hook GiveCardAsync counts 0 copies, and without the second no waiting
    // cards are collected.
    const auto collection = std::make_shared<DemoCollection>();
    Container::Instance()->SetHandleCard(collection);
    Container::Instance()->SetReceiveCardHandle(collection);
  }
};

// Field: copiesText. Methods: AddCopy, AskForCard, SendCard, FindPartner.
class CardsAndEventPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<CardsAndEventPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(copiesText))
        .Method("AddCopy", &CardsAndEventPanel::AddCopy)
        .Method("AskForCard", &CardsAndEventPanel::AskForCard)
        .Method("SendCard", &CardsAndEventPanel::SendCard)
        .Method("FindPartner", &CardsAndEventPanel::FindPartner);
  }

 private:
  void OnCreate() override {
    UIPanel::OnCreate();
    // The text follows the record and is not set by AddCopy, so a card that is sent, received or
    // given back shows here too.
    OnIntValueChangedAsObservable(OwnDemoCard()).Subscribe(this, [this](int copies) {
      copiesText->SetText(std::to_string(copies));
    });
    event->onRequestAccepted.Subscribe(this, [] { Prompt().ShowMsg(services::Tr("demoPartnerFound")); });
    event->onSendClanInvitation.Subscribe(this, [] { Prompt().ShowMsg(services::Tr("demoClanInvitation")); });
  }

  // Relies on DemoCardHooks having set the hook before the first tap.
  void AddCopy() { Container::Instance()->HandleCard()->AddCard(kDemoCard.setId, kDemoCard.cardId, 1); }
  void AskForCard() { UiStack()->PushAsync<CardId>("FriendCardRequestView", kDemoCard).Forget(); }
  void SendCard() { UiStack()->PushAsync<CardId>("FriendCardSendView", kDemoCard).Forget(); }
  void FindPartner() { UiStack()->PushAsync<InviteProvider>("ActivityInviteFriendsPanel", event).Forget(); }

  Ref<Text> copiesText;
  // Made once per panel and handed to each invitation panel that FindPartner opens, so the
  // subscriptions made in OnCreate hear what happens there.
  InviteProvider event = std::make_shared<DemoEvent>();
};

}  // namespace

ZEMBREL_COMPONENT(DemoCardHooks);
ZEMBREL_COMPONENT(CardsAndEventPanel);

}  // namespace zembrel::social
