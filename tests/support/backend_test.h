#pragma once

#include "platform/sign_in.h"
#include "realtime/client/transport.h"
#include "realtime/service/service.h"
#include "social/backend/clan_membership.h"
#include "social/backend/user.h"
#include "support/answers_one_a_frame.h"
#include "support/engine/engine_test.h"

namespace zembrel::test {

// Several players in one world, each with a client of their own on one service that has its rules on. The game's code
// acts for whoever `As` named last.
class BackendTest : public EngineTest {
 public:
  struct Player {
    std::string id;
    std::shared_ptr<platform::Connection> connection;

    realtime::Client& Client() const { return connection->GetClient(); }
  };

  // A client that nobody has signed in to. The same folder name finds the same account and unsent writes again.
  // `around` may stand between the client and the service. Out of `lockstep`, a frame takes only the answers that
  // have come by then, as over a real link.
  std::shared_ptr<platform::Connection> Connect(const std::string& folder,
                                                std::function<realtime::Transport(realtime::Transport)> around = {},
                                                bool lockstep = true) {
    auto options = platform::Connection::DefaultOptions();
    options.lockstep = options.lockstep && lockstep;
    options.dataDir = DataPath() / folder;
    options.service = service;
    options.now = [this, deviceNow = options.now] { return deviceNow() + serviceAheadMillis; };
    if (around) options.transport = around(realtime::EmbeddedTransport(service, options.now));
    const auto connection = std::make_shared<platform::Connection>(options);
    Provide(connection);
    return connection;
  }

  // Starts the player's device again on a link that stalls as soon as it has connected, before the service has sent
  // what the device follows, as a phone's link may right after a start.
  void RestartOnALinkThatStallsOnceConnected(Player& player, const std::string& folder) {
    RestartWorld();
    player.connection = Connect(folder, AnswersOneAFrame::Around(), false);
    while (!player.Client().IsConnected()) Frames(1);
    player.Client().SetLinkFault(realtime::LinkFault::Stall);
  }

  // Signs a new player in, with a record, and acts as that player.
  Player AddPlayer(const std::string& name, int level = 5, const std::string& region = "de_by_munich") {
    Settle();
    const auto connection = Connect(name);
    const std::string id = Await(platform::SignInAnonymouslyAsync()).uid;
    Await(social::User::CreateAsync(id, name, level, 500, 5, region));
    return {id, connection};
  }

  void As(const Player& player) {
    Settle();
    Provide(player.connection);
  }

  // Lets the work that nobody awaits finish.
  void Settle() { Frames(3); }

  social::ClanInfo FoundClan(const std::string& name = "Owls", bool open = true) {
    return Await(social::User::CreateClanAsync(name, "emblem_1", "Hoot", 0, open));
  }

  // What the service holds, whatever the rules say.
  template <class... Args>
  realtime::Value Stored(fmt::format_string<Args...> path, Args&&... args) {
    Settle();
    return service->Get(fmt::format(path, std::forward<Args>(args)...));
  }

  // A field of the world, local and country rows ("Users" or "Clans") of Munich, if all three agree.
  realtime::Value OnAllRows(const std::string& kind, const std::string& id, const std::string& field) {
    const auto world = Stored("{}Leaderboard/{}/{}", kind == "Users" ? "users" : "clans", id, field);
    EXPECT_EQ(Stored("local{}Leaderboard/de_by_munich/{}/{}", kind, id, field), world) << field;
    EXPECT_EQ(Stored("country{}Leaderboard/de/{}/{}", kind, id, field), world) << field;
    return world;
  }

 protected:
  // A write that nobody awaits shows a refusal only in the log.
  void TearDown() override { EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty()); }

  // How wrong the device's clock is.
  std::int64_t serviceAheadMillis = 0;
  const std::shared_ptr<realtime::Service> service =
      std::make_shared<realtime::Service>(realtime::ServiceOptions{.store = ":memory:"});
};

}  // namespace zembrel::test
