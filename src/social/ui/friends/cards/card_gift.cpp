#include "social/ui/friends/cards/card_gift.h"

#include "engine/core/parse_number.h"
#include "engine/core/unicode.h"
#include "social/backend/commit.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::social {

std::optional<CardId> ParseCardKey(const std::string& key) {
  const std::vector<std::string> parts = Split(key, '-');
  if (parts.size() != 2) return std::nullopt;
  const CardId card{ParseNumber<int>(parts[0]).value_or(0), ParseNumber<int>(parts[1]).value_or(0)};
  if (CardKey(card.setId, card.cardId) != key) return std::nullopt;
  return card;
}

Task<CardGift> GiveCardAsync(std::string receiverId, CardId card) {
  const std::shared_ptr<IHandleCard> collection = Container::Instance()->HandleCard();
  const int copies = collection ? co_await collection->SearchCard(card.setId, card.cardId, User::Id()) : 0;
  if (copies < kCopiesToSpareOne) co_return CardGift::NoSpareCopy;
  // Should another friend have answered the request first, the service gives nothing and the card comes back.
  const auto giveBack = [collection, card] { collection->AddCard(card.setId, card.cardId, 1); };
  if (!co_await User::SendCard(receiverId, CardKey(card.setId, card.cardId), giveBack)) {
    co_return co_await User::IsCardWaitingAsync(receiverId) ? CardGift::NotCollectedYet : CardGift::NotAskedFor;
  }
  collection->DeleteCard(card.setId, card.cardId, 1);
  co_return CardGift::Sent;
}

namespace {

Task<> CollectWaitingCardsAsync() {
  if (const std::shared_ptr<IReceiveCard> collection = Container::Instance()->ReceiveCardHandle()) {
    // Each card as soon as its take is heard: a quit while later takes wait would otherwise lose it.
    co_await User::CollectCardsAsync([collection](const User::GivenCard& card) {
      if (ParseCardKey(card.cardKey)) collection->ReceiveCard(card.cardKey, card.giverId);
    });
  }
  // A card given just before a quit, and refused since as another friend had answered its request first, comes back.
  if (const std::shared_ptr<IHandleCard> given = Container::Instance()->HandleCard()) {
    co_await User::GiveBackRefusedCardsAsync([given](const std::string& cardKey) {
      if (const std::optional<CardId> card = ParseCardKey(cardKey)) given->AddCard(card->setId, card->cardId, 1);
    });
  }
}

}  // namespace

void CollectWaitingCards() { SuppressException(CollectWaitingCardsAsync(), IsError<Offline>).Forget(); }

}  // namespace zembrel::social
