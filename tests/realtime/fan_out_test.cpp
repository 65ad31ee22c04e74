#include <fmt/format.h>

#include "realtime/service/subscriptions.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

// A board whose rows weigh about `rowBytes` each.
void SeedBoard(Service& service, int rows, size_t rowBytes) {
  Update board;
  for (int row = 0; row < rows; ++row) {
    board[fmt::format("usersLeaderboard/r{:05}", row)] =
        Value::Of({{"score", row}, {"note", std::string(rowBytes, 'x')}});
  }
  service.Commit(board);
}

// What the listeners of one connection were told: the last value of each, or its error.
struct Heard {
  std::vector<std::optional<Value>> values;
  std::vector<std::optional<std::string>> errors;
  std::vector<Listener> listeners;

  void Listen(Player& player, const DbQuery& query) {
    const size_t index = values.size();
    values.emplace_back();
    errors.emplace_back();
    listeners.push_back(query.OnValue([this, index](const Snapshot& node) { values[index] = node.GetValue(); },
                                      [this, index](const Error& error) { errors[index] = error.what(); }));
    player->Sync();
  }
};

TEST(FanOutTest, AConnectionHoldsOnlySoManyWindowsAndSoManyBytesInThem) {
  const os::TempFolder dir;
  Player ann({.dataDir = dir / "ann"});
  Service& service = *ann->EmbeddedService();
  SeedBoard(service, 200, 10);
  Heard heard;
  for (size_t i = 0; i <= Subscriptions::kMaxWindowsPerConnection; ++i) {
    heard.Listen(ann, ann->Reference("usersLeaderboard").OrderByChild("score").LimitToLast(static_cast<int>(i + 1)));
  }
  EXPECT_FALSE(heard.errors[Subscriptions::kMaxWindowsPerConnection - 1]);
  EXPECT_EQ(heard.errors.back(),
            fmt::format("Too many windows on one connection: at most {}", Subscriptions::kMaxWindowsPerConnection));
  heard.Listen(ann, ann->Reference("usersLeaderboard/r00001"));
  EXPECT_FALSE(heard.errors.back()) << "a node is no window";

  Player bob({.dataDir = dir / "bob", .service = ann->EmbeddedService()});
  SeedBoard(service, 1'200, 7'000);
  Heard large;
  for (int i = 0; i < 3; ++i)
    large.Listen(bob, bob->Reference("usersLeaderboard").OrderByChild("score").LimitToLast(400 + i));
  EXPECT_FALSE(large.errors[1]);
  ASSERT_TRUE(large.errors[2]);
  EXPECT_THAT(*large.errors[2], testing::StartsWith("The windows of one connection would hold"));
  large.Listen(bob, bob->Reference("usersLeaderboard").OrderByChild("score").LimitToLast(3));
  EXPECT_FALSE(large.errors.back()) << "the refused window holds nothing";
}

}  // namespace
}  // namespace zembrel::realtime
