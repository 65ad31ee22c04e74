#include "social/game/progress.h"

#include "support/backend_test.h"

namespace zembrel::social {
namespace {

class CloudProgressTest : public test::BackendTest {
 protected:
  int Spend(Counter counter, int amount) { return Await(progress.TrySpend(counter, amount)) ? amount : 0; }

  CloudProgress progress;
};

// Each balance that a game spends from, on the node that its records have always used.
TEST_F(CloudProgressTest, EachBalanceGrowsAndIsSpentOnlyAsFarAsTheServiceFindsIt) {
  const Player ann = AddPlayer("Ann");
  const std::pair<Counter, std::string> balances[] = {{Counter::Coins, "focusADCoin"},
                                                      {Counter::GameCoins, "coins"},
                                                      {Counter::Currency, "currency"},
                                                      {Counter::Lives, "lives"}};
  for (const auto& [counter, node] : balances) {
    SCOPED_TRACE(node);
    const std::int64_t start = Stored("users/{}/{}", ann.id, node).AsInt();
    progress.Add(counter, 30);
    EXPECT_EQ(Await(progress.Read(counter)), start + 30);
    EXPECT_EQ(Stored("users/{}/{}", ann.id, node), start + 30);
    EXPECT_EQ(Spend(counter, static_cast<int>(start) + 31), 0) << "one more than there is";
    EXPECT_EQ(Spend(counter, -1), 0);
    EXPECT_EQ(Stored("users/{}/{}", ann.id, node), start + 30);
    EXPECT_EQ(Spend(counter, static_cast<int>(start) + 30), start + 30);
    EXPECT_EQ(Stored("users/{}/{}", ann.id, node), 0);
  }
  EXPECT_THROW(Await(progress.TrySpend(Counter::FirstTryWins, 1)), InvalidArgument) << "kept in two places";
}

// Offline, a spend is refused at once and nothing is queued to be spent later without the player's knowing.
TEST_F(CloudProgressTest, OfflineASpendIsRefusedAndLeavesNothingToSendLater) {
  const Player ann = AddPlayer("Ann");
  progress.Add(Counter::Currency, 50);
  Settle();
  ann.Client().GoOffline();
  EXPECT_FALSE(Await(progress.TrySpend(Counter::Currency, 10)));
  progress.Add(Counter::Lives, 1);
  ann.Client().GoOnline();
  EXPECT_EQ(Stored("users/{}/currency", ann.id), 550);
  EXPECT_EQ(Stored("users/{}/lives", ann.id), 6) << "an addition waits in the queue as before";
}

}  // namespace
}  // namespace zembrel::social
