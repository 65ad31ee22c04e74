#include "minigames/kit/offer_payment.h"

#include "engine/core/shared.h"
#include "social/backend/progress.h"

namespace zembrel::minigames {

Task<OfferPayment> PayForOffer(int price, std::function<bool()> isStillOffered) {
  if (!co_await Provided<social::IProgress>().TrySpend(social::Counter::GameCoins, price))
    co_return OfferPayment::TooFew;
  if (isStillOffered()) co_return OfferPayment::Paid;
  Provided<social::IProgress>().Add(social::Counter::GameCoins, price);
  co_return OfferPayment::Returned;
}

}  // namespace zembrel::minigames
