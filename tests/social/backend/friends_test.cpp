#include "social/backend/friends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/host/data_folder.h"
#include "engine/host/stored_settings.h"
#include "realtime/model/protocol.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "support/backend_test.h"
#include "support/killed_at_write.h"

namespace zembrel::social {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Answers the writes that name `path` as busy, `times` times, as a service does that has no time for them yet: the
// device sends each again a moment later.
class Busy final : public realtime::Peer {
 public:
  Busy(std::shared_ptr<realtime::Peer> service, std::shared_ptr<realtime::Mailbox> device, std::string path, int times)
      : service(std::move(service)), device(std::move(device)), path(std::move(path)), times(times) {}

  static std::function<realtime::Transport(realtime::Transport)> On(std::string path, int times = 1) {
    return [path, times](realtime::Transport inner) -> realtime::Transport {
      return [inner, path, times](std::shared_ptr<realtime::Mailbox> device) {
        return std::make_shared<Busy>(inner(device), device, path, times);
      };
    };
  }

  void Send(std::string frame) override {
    const realtime::Request request = realtime::ParseRequest(frame);
    if (times > 0 && request.op == realtime::Request::Op::Write && frame.find(path) != std::string::npos) {
      --times;
      const realtime::Answer busy{.kind = realtime::Answer::Kind::Ack,
                                  .id = request.id,
                                  .error = realtime::Error(realtime::ErrorCode::Busy, "Busy")};
      return device->Push({"[" + realtime::Encode(busy) + "]"});
    }
    service->Send(std::move(frame));
  }
  void Close() override { service->Close(); }

 private:
  std::shared_ptr<realtime::Peer> service;
  std::shared_ptr<realtime::Mailbox> device;
  std::string path;
  int times;
};

class FriendsTest : public test::BackendTest {
 protected:
  // Ends acting as `asked`.
  void Befriend(const Player& asker, const Player& asked) {
    As(asker);
    Await(User::SendFriendRequest(asked.id));
    As(asked);
    User::ConfirmFriendRequest(asker.id);
    Settle();
  }

  // Ann asks, with `left` of that allowance, and the game is killed as the request goes out: Ann's next run begins,
  // not yet connected.
  void AnnAsksAndIsKilled(const std::string& allowance, int left, const std::function<Task<bool>()>& ask) {
    const std::filesystem::path folder = DataPath() / "Ann";
    const std::filesystem::path killed = DataPath() / "Ann-killed";
    Connect("Ann", test::KilledAtWrite::On("friendsChat", folder, killed));
    ASSERT_EQ(User::Id(), ann.id);
    service->Set(fmt::format("users/{}/{}", ann.id, allowance), left);
    EXPECT_TRUE(Await(ask()));
    RestartWorld([&] {
      std::filesystem::remove_all(folder);
      std::filesystem::rename(killed, folder);
    });
  }

  // The game on `device` is to be killed as the write goes out that names `path` after `passed` others: the disk as
  // it holds the device's folder and the settings then is kept for `RestartFromTheKill`. `busy` answers the first
  // write that names it as busy, so that its answer comes a moment later.
  void ConnectToBeKilled(const std::string& device, const std::string& path, int passed = 0,
                         const std::string& busy = "") {
    const auto killed = test::KilledAtWrite::On(path, DataPath(), KilledCopy(), passed);
    Connect(device, [=](realtime::Transport inner) { return killed(busy.empty() ? inner : Busy::On(busy)(inner)); });
  }

  void RestartFromTheKill(const std::string& device) {
    const std::filesystem::path killed = KilledCopy();
    ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named the path";
    RestartWorld([&] {
      std::filesystem::remove_all(DataPath() / device);
      std::filesystem::copy(killed / device, DataPath() / device, std::filesystem::copy_options::recursive);
      std::filesystem::remove(DataPath() / "settings.json");
      if (std::filesystem::exists(killed / "settings.json")) {
        std::filesystem::copy_file(killed / "settings.json", DataPath() / "settings.json");
      }
      std::filesystem::remove_all(killed);
    });
    Connect(device);
    Settle();
  }

  std::filesystem::path KilledCopy() const { return DataPath().string() + "-killed"; }

  // Once what has been asked of the disk is written, its thread waits on a pipe, as a slow disk would, with whatever is
  // asked of it meanwhile: until `released`, or for `most` at the most.
  std::jthread HoldTheDisk(std::shared_ptr<std::atomic<bool>> released, std::chrono::milliseconds most) {
    Shared<StoredSettings>().Save();
    Shared<DataFolder>().WaitUntilIdle();
    const std::filesystem::path pipe = Shared<DataFolder>().PathOf("slow-disk");
    EXPECT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0);
    Shared<DataFolder>().Append("slow-disk", "x");
    return std::jthread([pipe, released, most] {
      const auto until = std::chrono::steady_clock::now() + most;
      while (!*released && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      close(reader);
      std::filesystem::remove(pipe);
    });
  }

  // The disk held for a third of a second.
  std::jthread SlowTheDisk() {
    return HoldTheDisk(std::make_shared<std::atomic<bool>>(false), std::chrono::milliseconds(300));
  }

  FriendInfo Entry(const Player& owner, const Player& other) {
    return FriendInfo(Snapshot(other.id, Stored("friends/friendsList/{}/{}", owner.id, other.id)));
  }

  const Player ann = AddPlayer("Ann");
  const Player bob = AddPlayer("Bob");
  const Player cat = AddPlayer("Cat");
};

TEST_F(FriendsTest, ARequestIsPendingUntilItIsAnswered) {
  FoundClan("Owls");
  Await(User::SendFriendRequest(ann.id));
  EXPECT_THROW(Await(User::SendFriendRequest("")), InvalidArgument);
  EXPECT_THROW(Await(User::SendFriendRequest(ann.id + "/" + bob.id)), InvalidArgument);

  As(ann);
  std::vector<std::string> events;
  const Subscription watch =
      User::RegisterOnFriendsChangedEvent([&](const FriendInfo& entry) { events.push_back("+" + entry.friendId); },
                                          [&](const FriendInfo& entry) { events.push_back("-" + entry.friendId); });
  const FriendUserInfo asker = Await(FriendInfoExt::Build(Await(User::GetFriendsInfo()).at(0)));
  EXPECT_EQ(asker.Name(), "Cat");
  EXPECT_EQ(asker.ClanName(), "Owls");
  EXPECT_TRUE(asker.IsRequest());
  EXPECT_THAT(Await(User::GetFriendsListAsync()), IsEmpty());
  EXPECT_FALSE(Await(User::DeleteFriend(cat.id)));
  EXPECT_FALSE(Await(User::SendChatMessageToFriend(cat.id, "Who?")));
  EXPECT_EQ(Await(FriendInfoExt::Build("nobody")).Id(), "");

  User::RejectFriendRequest(cat.id);
  EXPECT_TRUE(Stored("friends").IsNull());
  EXPECT_THAT(events, ElementsAre("+" + cat.id, "-" + cat.id));
}

// Offline, the device does not hold its own list of friends: the request waits in the queue, also through a restart.
TEST_F(FriendsTest, ARequestMadeOfflineIsSentWhenTheLinkIsBack) {
  cat.Client().SetLinkFault(realtime::LinkFault::Down);
  Await(User::SendFriendRequest(ann.id));
  RestartWorld();
  Connect("Cat");
  EXPECT_TRUE(Entry(ann, cat).isRequest);
  EXPECT_FALSE(Entry(ann, cat).isStillFriend);
}

TEST_F(FriendsTest, TheChatLastsUntilBothHaveEndedTheFriendship) {
  Befriend(ann, bob);
  Await(User::SendFriendRequest(ann.id));
  EXPECT_TRUE(Entry(ann, bob).isStillFriend);

  const std::string chat = "friends/friendsChat/" + Entry(ann, bob).chatKey;
  User::SendChatMessageToFriend(ann.id, "One").Forget();
  EXPECT_TRUE(Await(User::SendChatMessageToFriend(ann.id, "Two")));
  service->Set(chat + "/0", Value::Of({{"friendMessageType", "Sticker"}}));
  EXPECT_EQ(Entry(ann, bob).newMessageCount, 2);
  EXPECT_TRUE(Await(User::DeleteFriend(ann.id)));

  As(ann);
  std::vector<std::string> texts;
  const Subscription watch = User::RegisterOnFriendChatMessageChangedEvent(
      bob.id, [&](const FriendMessage& message) { texts.push_back(message.content); }, [](const FriendMessage&) {});
  EXPECT_FALSE(Await(User::SendChatMessageToFriend(bob.id, "Wait")));
  Settle();
  EXPECT_THAT(texts, ElementsAre("One", "Two"));
  EXPECT_TRUE(Await(User::DeleteFriend(bob.id)));
  EXPECT_TRUE(Stored("friends").IsNull());
}

// Bob's phone and tablet answer Ann's request at once, and the service is busy with the phone's write for a moment.
// Whichever device the service takes, both entries name one chat, in which the two hear each other.
TEST_F(FriendsTest, TwoDevicesConfirmingOneRequestLeaveBothFriendsInOneChat) {
  const platform::Credential credential = platform::Credential::Social("bob", "secret");
  As(bob);
  Await(platform::LinkAsync(credential));
  const Player phone{bob.id, Connect("BobPhone", Busy::On(fmt::format("friendsList/{}/{}", bob.id, ann.id)))};
  ASSERT_EQ(Await(platform::SignInAsync(credential)).uid, bob.id);
  As(ann);
  Await(User::SendFriendRequest(bob.id));

  As(phone);
  User::ConfirmFriendRequest(ann.id);
  Provide(bob.connection);
  User::ConfirmFriendRequest(ann.id);
  Wait(2);
  TakeLog(LogLevel::Error);  // the answer that came second is refused
  const std::string chatKey = Entry(bob, ann).chatKey;
  ASSERT_FALSE(chatKey.empty());
  EXPECT_EQ(Entry(ann, bob).chatKey, chatKey);

  As(ann);
  EXPECT_TRUE(Await(User::SendChatMessageToFriend(bob.id, "Hi")));
  Settle();
  EXPECT_EQ(Stored("friends/friendsChat/{}", chatKey).Children().size(), 1);
}

TEST_F(FriendsTest, ALifeRequestUsesTheAllowanceOnlyWhenItIsSent) {
  Befriend(bob, ann);
  Await(SetValueAsync(User::FriendLifeDonationRequestsCount(), 1));
  EXPECT_FALSE(Await(User::AskForFriendHelpAsync(cat.id)));
  EXPECT_TRUE(Await(User::AskForFriendHelpAsync(bob.id)));
  EXPECT_FALSE(Await(User::AskForFriendHelpAsync(bob.id)));

  Await(SetValueAsync(User::FriendLifeDonationRequestsCount(), 1));
  const auto first = User::AskForFriendHelpAsync(bob.id);
  EXPECT_FALSE(Await(User::AskForFriendHelpAsync(bob.id))) << "a second tap while the first is on its way";
  EXPECT_TRUE(Await(first));
  EXPECT_EQ(Stored("users/{}/friendLifeDonationRequestsCount", ann.id), 0);
  const Value chat = Stored("friends/friendsChat/{}", Entry(ann, bob).chatKey);
  ASSERT_EQ(chat.Children().size(), 2);
  for (const auto& [key, message] : chat.Children()) EXPECT_EQ(message["friendMessageType"], "LifeRequest");
}

// A request takes one from the allowance as the service holds it: asked offline, from a copy that held more than
// another device had left, it no longer gives back what that device used meanwhile. Where that device used the last
// one, the request has gone all the same: the count stays at none, and the friend's answer still gives the life.
TEST_F(FriendsTest, ALifeRequestMadeOfflineKeepsWhatAnotherDeviceUsedOfTheAllowance) {
  Befriend(bob, ann);
  const std::string chatKey = Entry(ann, bob).chatKey;
  const std::string count = fmt::format("users/{}/friendLifeDonationRequestsCount", ann.id);
  const struct {
    int shown;
    int held;
    int shownAfter;
  } cases[] = {{3, 1, 2}, {1, 0, 0}};
  for (const auto& [shown, held, shownAfter] : cases) {
    SCOPED_TRACE(fmt::format("shown {}, held {}", shown, held));
    As(ann);
    Await(SetValueAsync(User::FriendLifeDonationRequestsCount(), shown));
    const Subscription watched =
        OnValueChangedAsObservable(User::FriendLifeDonationRequestsCount()).Subscribe([](auto&&) {});
    const Subscription entry = OnValueChangedAsObservable(User::FriendEntry(ann.id, bob.id)).Subscribe([](auto&&) {});
    Settle();
    ann.Client().SetLinkFault(realtime::LinkFault::Down);
    service->Set(count, held);
    EXPECT_TRUE(Await(User::AskForFriendHelpAsync(bob.id)));
    EXPECT_EQ(Await(GetIntValueAsync(User::FriendLifeDonationRequestsCount())), shownAfter) << "on this device's copy";
    ann.Client().SetLinkFault(realtime::LinkFault::None);
    Settle();
    EXPECT_EQ(Stored("{}", count), std::max(held - 1, 0));
    EXPECT_EQ(Await(GetIntValueAsync(User::FriendLifeDonationRequestsCount())), std::max(held - 1, 0));

    const Value messages = Stored("friends/friendsChat/{}", chatKey);
    ASSERT_EQ(messages.Children().size(), 1);
    const auto& [key, fields] = *messages.Children().begin();
    FriendMessage request = *FriendMessage::Read(Snapshot(key, fields));
    request.chatKey = chatKey;
    const int lives = ToInt(Stored("lives/{}/cnt", ann.id));
    As(bob);
    Await(User::GiveLifeToFriendAsync(request));
    Settle();
    EXPECT_EQ(ToInt(Stored("lives/{}/cnt", ann.id)), lives + 1);
    EXPECT_TRUE(Stored("friends/friendsChat/{}", chatKey).IsNull());
  }
}

// Killed as a request goes out: the next run sends it with the use of the day's allowance that pays for it, and a
// card's with the note by which a friend answers it, or sends none of them.
TEST_F(FriendsTest, ARequestKilledAsItGoesOutIsSentWholeByTheNextRun) {
  Befriend(bob, ann);
  const std::string chatKey = Entry(ann, bob).chatKey;
  const struct {
    const char* allowance;
    std::function<Task<bool>()> ask;
    std::function<void(const FriendMessage& request)> answer;
  } cases[] = {
      {"friendLifeDonationRequestsCount", [&] { return User::AskForFriendHelpAsync(bob.id); },
       [&](const FriendMessage& request) { Await(User::GiveLifeToFriendAsync(request)); }},
      {"friendCardDonationRequestsCount", [&] { return User::SendRequestCardMessageToFriend(bob.id, 3, 12); },
       [&](const FriendMessage&) { EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12"))) << "the request is answered"; }},
  };
  for (const auto& [allowance, ask, answer] : cases) {
    SCOPED_TRACE(allowance);
    AnnAsksAndIsKilled(allowance, 2, ask);
    Connect("Ann");
    EXPECT_EQ(Stored("users/{}/{}", ann.id, allowance), 1);
    const Value messages = Stored("friends/friendsChat/{}", chatKey);
    ASSERT_EQ(messages.Children().size(), 1);
    const auto& [key, fields] = *messages.Children().begin();
    FriendMessage request = *FriendMessage::Read(Snapshot(key, fields));
    request.chatKey = chatKey;
    Connect("Bob");
    answer(request);
    EXPECT_TRUE(Stored("friends/friendsChat/{}", chatKey).IsNull());
  }
  EXPECT_EQ(Stored("lives/{}/items", ann.id).Children().size(), 1);
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{bob.id, "3-12"}}));
}

// The same where another device of Ann's used the last of the allowance while the game was closed: the next run hears
// the service refuse the take, and sends the request without it.
TEST_F(FriendsTest, ARequestKilledAsItGoesOutGoesWithoutTheTakeWhereTheAllowanceWasUsedMeanwhile) {
  Befriend(bob, ann);
  const std::string chatKey = Entry(ann, bob).chatKey;
  const struct {
    const char* allowance;
    std::function<Task<bool>()> ask;
    const char* type;
  } cases[] = {
      {"friendLifeDonationRequestsCount", [&] { return User::AskForFriendHelpAsync(bob.id); }, "LifeRequest"},
      {"friendCardDonationRequestsCount", [&] { return User::SendRequestCardMessageToFriend(bob.id, 3, 12); },
       "CardRequest"},
  };
  for (const auto& [allowance, ask, type] : cases) {
    SCOPED_TRACE(allowance);
    AnnAsksAndIsKilled(allowance, 1, ask);
    service->Set(fmt::format("users/{}/{}", ann.id, allowance), 0);
    Connect("Ann");
    EXPECT_EQ(Stored("users/{}/{}", ann.id, allowance), 0);
    const Value messages = Stored("friends/friendsChat/{}", chatKey);
    ASSERT_EQ(messages.Children().size(), 1);
    EXPECT_EQ(messages.Children().begin()->second["friendMessageType"], type);
    service->Set(fmt::format("friends/friendsChat/{}", chatKey), Value());
  }
  EXPECT_EQ(Stored("card/cardRequestList/{}", JoinKeys({ann.id, CardKey(3, 12)})).Children().size(), 1)
      << "the card's request is noted with it";
}

// The second answer is a retry, or comes from another device of Bob's that has heard of the first but still shows it.
// Offline, both answers wait in the queue, whether or not the device has the chat.
TEST_F(FriendsTest, ALifeRequestGivesOneLifeHoweverOftenItIsAnswered) {
  Befriend(bob, ann);
  const std::string chatKey = Entry(ann, bob).chatKey;
  const struct {
    const char* name;
    bool offline;
    bool watched;
  } cases[] = {{"offline, the chat never read", true, false}, {"online", false, true}, {"offline", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    As(ann);
    Await(SetValueAsync(User::FriendLifeDonationRequestsCount(), 1));
    ASSERT_TRUE(Await(User::AskForFriendHelpAsync(bob.id)));
    const Value before = Stored("lives/{}/cnt", ann.id);
    const Value messages = Stored("friends/friendsChat/{}", chatKey);
    const auto& [key, fields] = *messages.Children().begin();
    FriendMessage request = *FriendMessage::Read(Snapshot(key, fields));
    request.chatKey = chatKey;

    As(bob);
    std::vector<FriendMessage> shown;
    const Subscription chat = c.watched ? User::RegisterOnFriendChatMessageChangedEvent(
                                              ann.id, [&](const FriendMessage& message) { shown.push_back(message); },
                                              [](const FriendMessage&) {})
                                        : Subscription();
    Settle();
    if (c.offline) bob.Client().GoOffline();
    const auto first = User::GiveLifeToFriendAsync(request);
    const auto second = User::GiveLifeToFriendAsync(request);
    if (c.offline) {
      Settle();
      bob.Client().GoOnline();
    }
    Await(first);
    Await(second);
    EXPECT_TRUE(Stored("friends/friendsChat/{}", chatKey).IsNull());
    EXPECT_EQ(ToInt(Stored("lives/{}/cnt", ann.id)), ToInt(before) + 1);
  }
  EXPECT_EQ(Stored("lives/{}/items", ann.id).Children().size(), 3);
}

TEST_F(FriendsTest, TheFirstCardSatisfiesTheRequestInEveryChat) {
  Befriend(bob, ann);
  Befriend(cat, ann);
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(bob.id, 3, 12)));
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(cat.id, 3, 12)));
  EXPECT_EQ(Stored("friends/friendsChat").Children().size(), 2);

  As(bob);
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12")));
  As(cat);
  EXPECT_FALSE(Await(User::SendCard(ann.id, "3-12")));
  EXPECT_TRUE(Stored("friends/friendsChat").IsNull());
  EXPECT_TRUE(Stored("card/cardRequestList").IsNull());
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{bob.id, "3-12"}}));
}

// Two friends answer one request for a card, the second from a copy read before the first's answer reached the
// service, here with the link down. The service takes only the first card; the second stays with its giver, who is
// told.
TEST_F(FriendsTest, ACardGivenForARequestAnsweredMeanwhileStaysWithItsGiver) {
  Befriend(bob, ann);
  Befriend(cat, ann);
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(bob.id, 3, 12)));
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(cat.id, 3, 12)));

  As(cat);
  const realtime::Listener request =
      DBCache::CardRequestList().Child(ann.id).Child("3-12").OnValue([](const Snapshot&) {});
  const realtime::Listener slot =
      DBCache::CardCollectedList().Child(ann.id).Child(cat.id).OnValue([](const Snapshot&) {});
  Settle();
  cat.Client().SetLinkFault(realtime::LinkFault::Down);
  int refused = 0;
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12", [&] { ++refused; })));
  As(bob);
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12", [&] { ++refused; })));
  Settle();
  cat.Client().SetLinkFault(realtime::LinkFault::None);
  As(cat);
  Settle();
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{bob.id, "3-12"}}));
  EXPECT_TRUE(Stored("card/cardRequestList").IsNull());
  EXPECT_TRUE(Stored("friends/friendsChat").IsNull());
}

// The giver's game quits while two cards wait for the link, and they reach the service with the queued writes at the
// next start, where nobody awaits their answers. Another friend has answered the first one's request meanwhile, so the
// service refuses that card: the giver's next look at the cards gives it back, once. The other card, which the
// service took, stays given.
TEST_F(FriendsTest, ACardGivenJustBeforeQuittingComesBackAtTheNextLookIfTheServiceRefusedIt) {
  const Player dan = AddPlayer("Dan");
  Befriend(bob, ann);
  Befriend(cat, ann);
  Befriend(cat, dan);
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(cat.id, 4, 5)));
  As(ann);
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(bob.id, 3, 12)));
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(cat.id, 3, 12)));

  As(cat);
  std::vector<realtime::Listener> seen;
  for (const auto& [friendId, card] : {std::pair(ann.id, "3-12"), std::pair(dan.id, "4-5")}) {
    seen.push_back(DBCache::CardRequestList().Child(friendId).Child(card).OnValue([](const Snapshot&) {}));
    seen.push_back(DBCache::CardCollectedList().Child(friendId).Child(cat.id).OnValue([](const Snapshot&) {}));
  }
  Settle();
  cat.Client().SetLinkFault(realtime::LinkFault::Down);
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12")));
  EXPECT_TRUE(Await(User::SendCard(dan.id, "4-5")));
  As(bob);
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12")));
  Settle();

  seen.clear();
  RestartWorld();
  Connect("Cat");
  Settle();
  std::vector<std::string> givenBack;
  const auto giveBack = [&](const std::string& card) { givenBack.push_back(card); };
  Await(User::GiveBackRefusedCardsAsync(giveBack));
  Await(User::GiveBackRefusedCardsAsync(giveBack));
  EXPECT_THAT(givenBack, ElementsAre("3-12"));
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{bob.id, "3-12"}}));
  EXPECT_EQ(Stored("card/cardCollectedList/{}", dan.id), Value::Of({{cat.id, "4-5"}}));
  EXPECT_TRUE(Stored("card/cardGifts/{}", cat.id).IsNull()) << "each gift's record goes once it has been heard";
}

// The request was also made in a chat that is gone since, as both of its players ended that friendship. The giver,
// who cannot see that chat, still gives the card and answers the request.
TEST_F(FriendsTest, ACardIsGivenWhenAnotherChatOfItsRequestIsGone) {
  Befriend(bob, ann);
  Befriend(cat, ann);
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(bob.id, 3, 12)));
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(cat.id, 3, 12)));
  const std::string gone = Entry(ann, cat).chatKey;
  As(cat);
  EXPECT_TRUE(Await(User::DeleteFriend(ann.id)));
  As(ann);
  EXPECT_TRUE(Await(User::DeleteFriend(cat.id)));
  Settle();
  ASSERT_TRUE(Stored("friends/friendsChat/{}", gone).IsNull());

  As(bob);
  int refused = 0;
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12", [&] { ++refused; })));
  Settle();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{bob.id, "3-12"}}));
  EXPECT_TRUE(Stored("card/cardRequestList").IsNull());
  EXPECT_TRUE(Stored("friends/friendsChat").IsNull());
}

// A friend holds one card from each giver until collecting it. A second card from the same giver would take the first
// one's place, so it waits, with its request, until the first has been collected.
TEST_F(FriendsTest, AGiversSecondCardWaitsUntilTheFirstIsCollected) {
  Befriend(bob, ann);
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(bob.id, 3, 12)));
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(bob.id, 4, 5)));
  As(bob);
  EXPECT_FALSE(Await(User::IsCardWaitingAsync(ann.id)));
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12")));
  Settle();
  EXPECT_TRUE(Await(User::IsCardWaitingAsync(ann.id)));
  EXPECT_FALSE(Await(User::SendCard(ann.id, "4-5")));
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{bob.id, "3-12"}}));
  EXPECT_FALSE(Stored("card/cardRequestList/{}/4-5", ann.id).IsNull()) << "the request stays open";

  As(ann);
  const std::vector<User::GivenCard> collected = Await(User::CollectCardsAsync());
  ASSERT_EQ(collected.size(), 1);
  EXPECT_EQ(collected[0].cardKey, "3-12");
  EXPECT_TRUE(Stored("card/cardTakes").IsNull()) << "a take heard keeps no record";
  As(bob);
  EXPECT_FALSE(Await(User::IsCardWaitingAsync(ann.id)));
  EXPECT_TRUE(Await(User::SendCard(ann.id, "4-5")));
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{bob.id, "4-5"}}));
  EXPECT_TRUE(Stored("card/cardRequestList").IsNull());
}

// Devices that never heard the answer to their takes leave the records of those takes behind, as many as the service
// keeps from one giver. The giver's next card is still handed over, once, and the game's next look finds nothing left.
TEST_F(FriendsTest, ACardIsHandedOverBesideAsManyRecordsOfUnheardTakesAsTheServiceKeeps) {
  Value::Map kept;
  for (int take = 0; take < 100; ++take) kept.emplace(fmt::format("t{:03}", take), Value("3-12"));
  service->Set(fmt::format("card/cardTakes/{}/{}", ann.id, bob.id), Value(std::move(kept)));
  service->Set(fmt::format("card/cardCollectedList/{}/{}", ann.id, bob.id), "4-5");
  As(ann);
  EXPECT_THAT(Await(User::CollectCardsAsync()), ElementsAre(testing::Field(&User::GivenCard::cardKey, "4-5")));
  EXPECT_THAT(Await(User::CollectCardsAsync()), IsEmpty());
  EXPECT_TRUE(Stored("card/cardCollectedList/{}", ann.id).IsNull());
  EXPECT_EQ(Stored("card/cardTakenList/{}/{}", ann.id, bob.id)["card"], Value("4-5"));
}

// The player's device collects a card while its link is down, from the slot that it read before. Once it is back,
// the card is handed over unless another of the player's devices took it meanwhile: then it is not handed over twice.
TEST_F(FriendsTest, ACardCollectedOfflineIsHandedOverOnlyIfNoOtherDeviceTookItMeanwhile) {
  const struct {
    const char* name;
    bool isTakenElsewhere;
    size_t handedOver;
  } cases[] = {{"alone", false, 1}, {"taken by another device", true, 0}};
  for (const auto& [name, isTakenElsewhere, handedOver] : cases) {
    SCOPED_TRACE(name);
    service->Set("card", nullptr);
    service->Set(fmt::format("card/cardCollectedList/{}/{}", ann.id, bob.id), "3-12");
    As(ann);
    const DbRef waiting = DBCache::CardCollectedList().Child(ann.id);
    const realtime::Listener watch = waiting.OnValue([](const Snapshot&) {});
    Settle();
    ann.Client().SetLinkFault(realtime::LinkFault::Down);
    Task<std::vector<User::GivenCard>> collect = User::CollectCardsAsync();
    Settle();
    if (isTakenElsewhere) {
      service->Set(fmt::format("card/cardCollectedList/{}/{}", ann.id, bob.id), nullptr);
      service->Set(fmt::format("card/cardTakenList/{}/{}", ann.id, bob.id),
                   Value::Of({{"card", "3-12"}, {"take", "t"}}));
    }
    ann.Client().SetLinkFault(realtime::LinkFault::None);
    EXPECT_EQ(Await(std::move(collect)).size(), handedOver);
    EXPECT_TRUE(Stored("card/cardCollectedList/{}", ann.id).IsNull());
  }
}

// The game quits while its take waits for the link, and the take reaches the service with the queued writes at the
// next start, where nobody awaits its answer. The player's next look at the cards hands that card over, once, unless
// another device took it first; another device's take of the giver's next card, which notes itself in the giver's
// place, does not keep it back, and two screens that look at once hand it over once between them.
TEST_F(FriendsTest, ACardTakenJustBeforeQuittingIsHandedOverAtTheNextLook) {
  const struct {
    const char* name;
    bool isTakenElsewhere;
    bool isNextTakenElsewhere;
    bool isLookedAtTwice;
    size_t handedOver;
  } cases[] = {{"alone", false, false, false, 1},
               {"taken by another device", true, false, false, 0},
               {"the giver's next card taken by another device before the look", false, true, false, 1},
               {"two looks at once", false, false, true, 1}};
  for (const auto& [name, isTakenElsewhere, isNextTakenElsewhere, isLookedAtTwice, handedOver] : cases) {
    SCOPED_TRACE(name);
    const std::string device = fmt::format("Dee{}{}", isTakenElsewhere, isLookedAtTwice);
    Connect(device);
    Await(platform::SignInAnonymouslyAsync());
    const std::string me = User::Id();
    service->Set(fmt::format("card/cardCollectedList/{}/{}", me, bob.id), "3-12");
    const realtime::Listener watch = DBCache::CardCollectedList().Child(me).OnValue([](const Snapshot&) {});
    Settle();
    platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
    User::CollectCardsAsync().Forget();
    Settle();
    if (isTakenElsewhere) {
      service->Set(fmt::format("card/cardCollectedList/{}/{}", me, bob.id), nullptr);
      service->Set(fmt::format("card/cardTakenList/{}/{}", me, bob.id), Value::Of({{"card", "3-12"}, {"take", "t"}}));
    }
    RestartWorld();
    Connect(device);
    Settle();
    EXPECT_TRUE(Stored("card/cardCollectedList/{}", me).IsNull());
    if (isNextTakenElsewhere) {
      Wait(1);
      service->Set(fmt::format("card/cardTakenList/{}/{}", me, bob.id),
                   Value::Of({{"card", "4-5"}, {"take", DBCache::Card().Push().Key()}}));
    }
    Task<std::vector<User::GivenCard>> otherLook;
    if (isLookedAtTwice) otherLook = User::CollectCardsAsync();
    std::vector<User::GivenCard> collected = Await(User::CollectCardsAsync());
    if (isLookedAtTwice) std::ranges::copy(Await(std::move(otherLook)), std::back_inserter(collected));
    ASSERT_EQ(collected.size(), handedOver);
    if (handedOver > 0) EXPECT_EQ(collected[0].cardKey, "3-12");
    EXPECT_THAT(Await(User::CollectCardsAsync()), IsEmpty()) << "handed over once";
    EXPECT_TRUE(Stored("card/cardTakes/{}", me).IsNull()) << "each take's record goes with its card";
  }
}

// The game is killed while the player's cards are collected: one card's take has been heard, the next one's waits, as
// the service is busy with it. Each card reaches the game once, the first as its take is heard, the other at the first
// look after the restart.
TEST_F(FriendsTest, ACardWhoseTakeWasHeardReachesTheGameWhileLaterTakesWait) {
  const std::string first = std::min(bob.id, cat.id);
  const std::string second = std::max(bob.id, cat.id);
  Connect("Dee", Busy::On("/" + second, std::numeric_limits<int>::max()));
  Await(platform::SignInAnonymouslyAsync());
  const std::string me = User::Id();
  service->Set(fmt::format("card/cardCollectedList/{}", me), Value::Of({{first, "3-12"}, {second, "4-5"}}));
  std::vector<std::string> stored;
  const User::CardHandler store = [&](const User::GivenCard& card) { stored.push_back(card.cardKey); };
  User::CollectCardsAsync(store).Forget();
  Wait(1);
  EXPECT_THAT(stored, ElementsAre("3-12"));

  RestartWorld();
  Connect("Dee");
  Settle();
  EXPECT_THAT(Await(User::CollectCardsAsync(store)), ElementsAre(testing::Field(&User::GivenCard::giverId, second)));
  EXPECT_THAT(Await(User::CollectCardsAsync(store)), IsEmpty());
  EXPECT_THAT(stored, ElementsAre("3-12", "4-5"));
  EXPECT_TRUE(Stored("card/cardCollectedList/{}", me).IsNull());
  EXPECT_TRUE(Stored("card/cardTakes/{}", me).IsNull());
}

// The game is killed as a card's take goes out, or as its record goes once the card is handed over, on a disk that is
// slow just then. Each time the next look after the restart hands the card over once in all: the device keeps what it
// has sent on its disk before the service can have it, and forgets it there before the record that would tell of it
// goes.
TEST_F(FriendsTest, ACardTakeKilledAtEitherOfItsWritesHandsTheCardOverOnce) {
  const struct {
    const char* name;
    int passed;
  } cases[] = {{"the take", 0}, {"the record's removal", 1}};
  for (const auto& [name, passed] : cases) {
    SCOPED_TRACE(name);
    const std::string device = fmt::format("Dee{}", passed);
    Connect(device);
    const std::string me = Await(platform::SignInAnonymouslyAsync()).uid;
    ConnectToBeKilled(device, "cardTakes/" + me, passed);
    ASSERT_EQ(User::Id(), me);
    service->Set(fmt::format("card/cardCollectedList/{}/{}", me, bob.id), "3-12");
    std::vector<std::string> stored;
    std::jthread slowDisk;
    const User::CardHandler store = [&](const User::GivenCard& card) {
      stored.push_back(card.cardKey);
      if (stored.size() == 1) slowDisk = SlowTheDisk();
    };
    User::CollectCardsAsync(store).Forget();
    Settle();
    slowDisk = {};

    RestartFromTheKill(device);
    ASSERT_EQ(User::Id(), me);
    Await(User::CollectCardsAsync(store));
    EXPECT_THAT(Await(User::CollectCardsAsync(store)), IsEmpty());
    EXPECT_THAT(stored, ElementsAre("3-12"));
    EXPECT_TRUE(Stored("card/cardCollectedList/{}", me).IsNull());
  }
}

// The game is killed as a card's gift goes out, which the service refuses at the next start as another friend has
// answered its request meanwhile, or as the gift's record goes once the service has taken it, on a disk that is slow
// just then. The giver's next look gives the refused card back, once, and the taken one never.
struct GiftKill {
  const char* name;
  int passed;
  bool isAnsweredElsewhere;
};

class CardGiftKilledTest : public FriendsTest, public testing::WithParamInterface<GiftKill> {};

TEST_P(CardGiftKilledTest, TheCardComesBackOnlyIfTheServiceRefusedIt) {
  const auto [name, passed, isAnsweredElsewhere] = GetParam();
  Befriend(bob, ann);
  Befriend(cat, ann);
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(bob.id, 3, 12)));
  EXPECT_TRUE(Await(User::SendRequestCardMessageToFriend(cat.id, 3, 12)));
  Settle();
  // The gift's answer comes a moment after it has gone out, once its note is on the disk: it goes twice before its
  // record's removal.
  ConnectToBeKilled("Cat", "cardGifts/" + cat.id, passed, "cardGifts/" + cat.id);
  ASSERT_EQ(User::Id(), cat.id);
  EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12")));
  std::jthread slowDisk = SlowTheDisk();
  Settle();
  slowDisk = {};
  if (isAnsweredElsewhere) {
    As(bob);
    EXPECT_TRUE(Await(User::SendCard(ann.id, "3-12")));
    Settle();
  }

  RestartFromTheKill("Cat");
  ASSERT_EQ(User::Id(), cat.id);
  std::vector<std::string> back;
  const auto giveBack = [&](const std::string& card) { back.push_back(card); };
  Await(User::GiveBackRefusedCardsAsync(giveBack));
  Await(User::GiveBackRefusedCardsAsync(giveBack));
  EXPECT_EQ(back, isAnsweredElsewhere ? std::vector<std::string>{"3-12"} : std::vector<std::string>{});
  EXPECT_EQ(Stored("card/cardCollectedList/{}", ann.id), Value::Of({{isAnsweredElsewhere ? bob.id : cat.id, "3-12"}}));
  EXPECT_TRUE(Stored("card/cardGifts/{}", cat.id).IsNull());
}

INSTANTIATE_TEST_SUITE_P(AtEitherWrite, CardGiftKilledTest,
                         testing::Values(GiftKill{"TheGiftRefused", 0, true}, GiftKill{"TheRecordsRemoval", 2, false}),
                         [](const testing::TestParamInfo<GiftKill>& kill) { return std::string(kill.param.name); });

// Two cards wait, and the disk turns slow as the first is handed over, while its note is forgotten and the next take
// is noted. The game goes on meanwhile, where it stood still until the disk was done; the next take goes out once its
// note is on the disk, and each card is handed over once.
TEST_F(FriendsTest, CardTakesWaitForASlowDiskWithoutHoldingTheGame) {
  As(ann);
  const auto slot = [&](const Player& giver) {
    return service->Get(fmt::format("card/cardCollectedList/{}/{}", ann.id, giver.id));
  };
  service->Set(fmt::format("card/cardCollectedList/{}/{}", ann.id, bob.id), "3-12");
  service->Set(fmt::format("card/cardCollectedList/{}/{}", ann.id, cat.id), "4-2");
  const auto released = std::make_shared<std::atomic<bool>>(false);
  std::jthread disk;
  std::vector<std::string> stored;
  const Task<std::vector<User::GivenCard>> collected = User::CollectCardsAsync([&](const User::GivenCard& card) {
    stored.push_back(card.cardKey);
    if (stored.size() == 1) disk = HoldTheDisk(released, std::chrono::seconds(3));
  });
  std::chrono::steady_clock::duration frame{};
  for (int frames = 0; frames < 600 && !disk.joinable(); ++frames) {
    const auto began = std::chrono::steady_clock::now();
    Frames();
    frame = std::chrono::steady_clock::now() - began;
  }
  ASSERT_TRUE(disk.joinable()) << "no card was handed over";
  const bool isOneWaiting = !slot(bob).IsNull() || !slot(cat).IsNull();
  *released = true;
  disk = {};
  EXPECT_LT(frame, std::chrono::milliseconds(1500)) << "the game waited for the disk";
  EXPECT_TRUE(isOneWaiting) << "the next take went out while the disk was held";
  EXPECT_EQ(Await(collected).size(), 2);
  EXPECT_THAT(stored, testing::UnorderedElementsAre("3-12", "4-2"));
  EXPECT_TRUE(Stored("card/cardCollectedList/{}", ann.id).IsNull());
  EXPECT_TRUE(Stored("card/cardTakes/{}", ann.id).IsNull());
}

}  // namespace
}  // namespace zembrel::social
