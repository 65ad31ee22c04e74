#pragma once

#include <functional>

#include "engine/async/task.h"

namespace zembrel::minigames {

enum class OfferPayment {
  TooFew,     // the balance did not hold the price: nothing was taken
  Withdrawn,  // the offer went while the spend was decided: nothing was taken
  Paid,       // taken, and the offer still stands: the caller grants it
};

// Pays, from the game coins of the provided `social::IProgress`, a coin offer whose panel may close, or whose visit may
// end, while the spend is decided. `isStillOffered` is asked once, where the balance holds the price, just before the
// coins are taken, and must not touch a panel that has gone.
Task<OfferPayment> PayForOffer(int price, std::function<bool()> isStillOffered);

}  // namespace zembrel::minigames
