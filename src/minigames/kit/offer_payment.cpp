#include "minigames/kit/offer_payment.h"

#include <memory>

#include "engine/core/shared.h"
#include "social/backend/progress.h"

namespace zembrel::minigames {

// The offer is asked at the last moment before the take, so that an offer that has gone takes nothing: no take and
// give-back that a kill between the two would leave as a loss.
Task<OfferPayment> PayForOffer(int price, std::function<bool()> isStillOffered) {
  const auto withdrawn = std::make_shared<bool>(false);
  const bool paid = co_await Provided<social::IProgress>().TrySpend(
      social::Counter::GameCoins, price, {}, CompletionSource<bool>(), std::nullopt,
      [withdrawn, isStillOffered = std::move(isStillOffered)] {
        *withdrawn = !isStillOffered();
        return !*withdrawn;
      });
  if (paid) co_return OfferPayment::Paid;
  co_return *withdrawn ? OfferPayment::Withdrawn : OfferPayment::TooFew;
}

}  // namespace zembrel::minigames
