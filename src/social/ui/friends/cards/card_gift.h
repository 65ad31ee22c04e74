#pragma once

#include <optional>
#include <string>

#include "engine/async/task.h"

namespace zembrel::social {

// A player keeps the last copy of a card.
inline constexpr int kCopiesToSpareOne = 2;

struct CardId {
  int setId = 0;
  int cardId = 0;
};

// None unless the text is exactly what `CardKey` gives for some card.
std::optional<CardId> ParseCardKey(const std::string& key);

// `NotCollectedYet`: the friend has still to collect the last card from this player, and the request stays open.
enum class CardGift { Sent, NoSpareCopy, NotAskedFor, NotCollectedYet };

// Answers a friend's request for the card. A copy leaves the player's collection only if it was sent.
Task<CardGift> GiveCardAsync(std::string receiverId, CardId card);

// Starts handing the player every card that friends have sent and that is still waiting, as a chat does when it sees
// a request answered. A card given while the player was elsewhere waits until then. Offline it waits for the next time.
void CollectWaitingCards();

}  // namespace zembrel::social
