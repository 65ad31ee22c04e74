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

enum class CardGift { Sent, NoSpareCopy, NotAskedFor };

// Answers a friend's request for the card. A copy leaves the player's collection only if it was sent.
Task<CardGift> GiveCardAsync(std::string receiverId, CardId card);

}  // namespace zembrel::social
