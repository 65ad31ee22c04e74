#include <fmt/format.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "realtime/client/local_state.h"
#include "realtime/model/keys.h"
#include "realtime/model/protocol.h"
#include "realtime/service/accounts.h"
#include "realtime/service/commit_loop.h"
#include "realtime/service/connection.h"
#include "realtime/service/password_gate.h"
#include "realtime/service/requests.h"
#include "realtime/store/store.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

class AuthTest : public OnEachStore {
 protected:
  ClientOptions Options(const std::string& name) {
    return {.dataDir = dir / name, .lockstep = true, .service = service};
  }

  static Result<Account> Link(Player& player, Credential credential) {
    return player.Await<Account>([&](auto done) { player->GetAuth().Link(credential, done); });
  }
  static Result<Account> SignIn(Player& player, Credential credential) {
    return player.Await<Account>([&](auto done) { player->GetAuth().SignIn(credential, done); });
  }

  // Ann links her e-mail address, her phone signs in with it and reads her record, and a copy of the phone's folder
  // is made, as someone who took it would.
  void SignInPhoneAndCopyIt(Player& ann, Player& phone, const Credential& mail) {
    Link(ann, mail).Get();
    ASSERT_EQ(SignIn(phone, mail).Get().uid, ann.Uid());
    phone.Get("users/" + ann.Uid());
    std::filesystem::copy(dir / "phone", dir / "copy", std::filesystem::copy_options::recursive);
  }

  std::vector<Store::Row> Rows(const std::string& prefix) {
    const auto store = OpenStore(address);
    const Transaction transaction(*store, Store::Access::Read);
    return store->ScanPrefix(prefix);
  }

  std::shared_ptr<Service> service = std::make_shared<Service>(ServiceOptions{.store = address});
};
RUN_ON_EACH_STORE(AuthTest);

TEST_P(AuthTest, AnAnonymousSignInWhoseAnswerWasLostMakesNoSecondAccount) {
  {
    Client first(Options("ann"));
    first.Sync();
    first.GetAuth().SignInAnonymously();
    service->Get("waits/for/it");
  }
  ASSERT_EQ(Rows("a").size(), 1u);
  Player ann(Options("ann"));
  const std::string uid = ann.Uid();
  ann.Restart();
  EXPECT_EQ(ann->GetAuth().CurrentUser(), (Account{uid, "", true}));
  EXPECT_EQ(Rows("a").size(), 1u);
}

TEST_P(AuthTest, ALinkedIdentityLeadsBackToItsAccountAndToNoOther) {
  Player ann(Options("ann"));
  Player phone(Options("phone"));
  std::vector<std::string> states;
  const Listener listener = phone->GetAuth().OnStateChanged(
      [&] { states.push_back(phone->GetAuth().CurrentUser().value_or(Account{"nobody"}).uid); });
  const std::string stranger = phone.Uid();

  EXPECT_EQ(CodeOf(Link(ann, Credential::Social("Ann", "short"))), ErrorCode::InvalidArgument);
  EXPECT_EQ(CodeOf(Link(ann, Credential::Email("no address", "correct horse"))), ErrorCode::InvalidArgument);
  EXPECT_EQ(Link(ann, Credential::Social("Ann", "correct horse")).Get(), (Account{ann.Uid(), "Ann", false}));
  EXPECT_EQ(CodeOf(Link(phone, Credential::Social("ann", "wrong horse"))), ErrorCode::WrongPassword);
  EXPECT_EQ(CodeOf(Link(phone, Credential::Social("ann", "correct horse"))), ErrorCode::CredentialAlreadyInUse);
  EXPECT_EQ(CodeOf(SignIn(phone, Credential::Email("ann@example.org", "correct horse"))), ErrorCode::WrongPassword);
  EXPECT_EQ(phone.Uid(), stranger);

  EXPECT_EQ(SignIn(phone, Credential::Social("ann", "correct horse")).Get().uid, ann.Uid());
  EXPECT_TRUE(phone.Set("users/" + ann.Uid() + "/coins", 1).Ok());
  EXPECT_EQ(CodeOf(phone.Set("users/" + stranger + "/coins", 1)), ErrorCode::PermissionDenied);
  phone->GetAuth().SignOut();
  EXPECT_EQ(CodeOf(phone.TryGet("env")), ErrorCode::PermissionDenied);
  EXPECT_THAT(states, testing::ElementsAre(stranger, ann.Uid(), "nobody"));

  for (const Store::Row& row : Rows("")) EXPECT_THAT(row.key + row.value, testing::Not(testing::HasSubstr("horse")));
  EXPECT_THAT(Rows("p").at(0).value, testing::HasSubstr("$argon2id$"));
}

TEST_P(AuthTest, SigningOutEndsTheTokenAndKeepsUnsentWritesForTheirOwnAccount) {
  Player ann(Options("ann"));
  const std::string bank = "lives/" + ann.Uid() + "/cnt";
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  Link(ann, mail).Get();
  ann.Get(bank);
  std::filesystem::copy(dir / "ann", dir / "thief", std::filesystem::copy_options::recursive);

  ann->GoOffline();
  ann->Reference(bank).Set(3);
  ann->GetAuth().SignOut();
  ann.Await<Account>([&](auto done) { ann->GetAuth().SignInAnonymously(done); }).Get();
  EXPECT_EQ(CodeOf(ann.TryGet(bank)), ErrorCode::Offline) << "the cache went with the account";
  ann->GoOnline();
  ann->Sync();
  EXPECT_EQ(service->Get(bank), Value());

  Client thief(Options("thief"));
  thief.Sync();
  EXPECT_FALSE(thief.GetAuth().CurrentUser());

  SignIn(ann, mail).Get();
  EXPECT_EQ(service->Get(bank), Value(3));
}

TEST_P(AuthTest, AnotherAccountsUnsentWritesNeverMakeNewOnesPassForRepeats) {
  Player ann(Options("ann"));
  ann->GoOffline();
  ann->Reference("users/" + ann.Uid() + "/coins").Set(1);
  ann->GetAuth().SignOut();
  ann.Await<Account>([&](auto done) { ann->GetAuth().SignInAnonymously(done); }).Get();
  ann.Restart();
  const std::string coins = "users/" + ann.Uid() + "/coins";

  // The copy starts later, so its writes have the higher ids: the same as after a clock that was set back.
  std::filesystem::copy(dir / "ann", dir / "copy", std::filesystem::copy_options::recursive);
  Player(Options("copy")).Set(coins, Value::Increment(1)).Get();
  ann.Set(coins, Value::Increment(1)).Get();
  EXPECT_EQ(service->Get(coins), Value(2));
}

TEST_P(AuthTest, TheDevelopersRightOpensEverythingButThePrivateRecords) {
  Player ann(Options("ann"));
  EXPECT_THROW(service->SetDeveloper("nobody", true), Error);
  for (const bool granted : {true, false}) {
    service->SetDeveloper(ann.Uid(), granted);
    ann.Restart();
    EXPECT_EQ(ann.Set("env/clanCapacity", granted ? 40 : 50).Ok(), granted);
    EXPECT_FALSE(ann.TryGet("private/chats").Ok());
    EXPECT_FALSE(ann.TryGet("/").Ok());
  }
}

// A new password too short or too long is refused with words that say which.
TEST(PasswordTest, ANewPasswordOutOfBoundsIsRefusedSayingWhich) {
  const std::pair<size_t, const char*> cases[] = {{5, "at least 6 characters"}, {1025, "1024 bytes long at most"}};
  for (const auto& [bytes, says] : cases) {
    try {
      CheckPassword(Credential::Social("ann", std::string(bytes, 'x')), std::nullopt, true);
      ADD_FAILURE() << bytes;
    } catch (const Error& error) {
      EXPECT_EQ(error.Code(), ErrorCode::InvalidArgument);
      EXPECT_THAT(error.what(), testing::HasSubstr(says)) << bytes;
    }
  }
}

// A sign-in needs no hello, and an anonymous account no password, so a raw client could fill the disk with accounts
// from one connection. The sessions that exist still open, and the next connection makes accounts of its own.
TEST_P(AuthTest, AConnectionMakesOnlySoManyAccounts) {
  const auto peer = std::make_shared<TestPeer>("192.0.2.1");
  const Service::ConnectionId connection = peer->Greet(*service);
  int64_t lastId = 1;
  const auto signIn = [&](const std::string& token, const Value& credential = {}) {
    service->Receive(connection, Encode(Request{.op = Request::Op::SignIn,
                                                .id = ++lastId,
                                                .args = Value::Of({{"token", token}, {"credential", credential}})}));
    return peer->Await(lastId);
  };
  std::vector<std::string> tokens;
  while (tokens.size() + 1 < Requests::kMaxAccountsMadePerConnection) {
    tokens.push_back(RandomId(kTokenLength));
    EXPECT_FALSE(signIn(tokens.back()).error) << "account " << tokens.size() + 1;
  }
  const Value newName = ToValue(Credential::Social("Ann", "correct horse"));
  for (const Value& credential : {Value(), newName}) {
    const Answer refused = signIn(RandomId(kTokenLength), credential);
    ASSERT_TRUE(refused.error) << credential.ToJson();
    EXPECT_EQ(refused.error->Code(), ErrorCode::Busy);
  }
  EXPECT_FALSE(signIn(tokens.front()).error) << "a session that exists opens";
  EXPECT_EQ(Rows("a").size(), Requests::kMaxAccountsMadePerConnection);
  EXPECT_THAT(Rows("p"), testing::IsEmpty()) << "the refused name was not taken";

  std::make_shared<TestPeer>("192.0.2.1")->Greet(*service);
  EXPECT_EQ(Rows("a").size(), Requests::kMaxAccountsMadePerConnection + 1);
}

// A commit that meets another process's writes runs its sign-in again, which still makes one account.
TEST(AccountBoundTest, AnAccountCountsOnceWhateverTriesItsCommitTook) {
  const os::TempFolder dir;
  auto counting = std::make_unique<CountingStore>(OpenStore(dir / "store.db"));
  CountingStore& store = *counting;
  CommitLoop loop(std::move(counting), true);
  Requests requests(loop, {});
  const auto peer = std::make_shared<TestPeer>("192.0.2.1");
  const auto connection = std::make_shared<Connection>();
  connection->peer = peer;
  loop.Track(connection);
  const auto signIn = [&](int64_t id) {
    const Request request{.op = Request::Op::SignIn, .id = id, .args = Value::Of({{"token", RandomId(kTokenLength)}})};
    loop.Post(*requests.JobFor(connection, Encode(request)));
    return peer->Await(id);
  };
  for (int64_t id = 1; id <= static_cast<int64_t>(Requests::kMaxAccountsMadePerConnection); ++id) {
    store.conflictingCommits = 2;
    const Answer answer = signIn(id);
    ASSERT_FALSE(answer.error) << "account " << id << ": " << answer.error->what();
  }
  EXPECT_EQ(store.conflictingCommits, 0);
  const Answer refused = signIn(100);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->Code(), ErrorCode::Busy);
  loop.Stop();
}

// The game links an identity only to an anonymous account; a raw client that went on could take every name there is
// for one account, one password check each. The same identity links again, as when the first answer was lost.
TEST_P(AuthTest, AnAccountWithANameTakesNoOther) {
  const auto peer = std::make_shared<TestPeer>("192.0.2.1");
  const Service::ConnectionId connection = peer->Greet(*service);
  const std::string token = RandomId(kTokenLength);
  int64_t lastId = 1;
  const auto ask = [&](Request::Op op, const Credential& credential) {
    service->Receive(
        connection,
        Encode(Request{
            .op = op, .id = ++lastId, .args = Value::Of({{"token", token}, {"credential", ToValue(credential)}})}));
    const Answer answer = peer->Await(lastId);
    return answer.error ? std::optional(answer.error->Code()) : std::nullopt;
  };
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  ASSERT_EQ(ask(Request::Op::Link, mail), std::nullopt);
  EXPECT_EQ(ask(Request::Op::Link, mail), std::nullopt) << "the same identity again";
  EXPECT_EQ(ask(Request::Op::Link, Credential::Email("bob@example.org", "correct horse")), ErrorCode::PermissionDenied);
  ASSERT_EQ(ask(Request::Op::SignIn, Credential::Social("Cat", "correct horse")), std::nullopt)
      << "a new account for the new session, with its name";
  EXPECT_EQ(ask(Request::Op::SignIn, Credential::Social("Dan", "correct horse")), ErrorCode::PermissionDenied)
      << "a new name for the same session";
  EXPECT_EQ(Rows("p").size(), 2U);
}

// A token that a password sign-in gave leads to no account of its own, so its session's end is what refuses it: it
// opens no new guest account once signed out, while a sign-in with the password still opens a fresh one.
TEST_P(AuthTest, ATokenThatAPasswordSignInGaveOpensNothingOnceSignedOut) {
  const auto peer = std::make_shared<TestPeer>("192.0.2.1");
  const Service::ConnectionId connection = peer->Greet(*service);
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  int64_t lastId = 1;
  const auto ask = [&](Request::Op op, Value args) {
    service->Receive(connection, Encode(Request{.op = op, .id = ++lastId, .args = std::move(args)}));
    const Answer answer = peer->Await(lastId);
    return answer.error ? std::optional(answer.error->Code()) : std::nullopt;
  };
  ASSERT_EQ(ask(Request::Op::Link, Value::Of({{"credential", ToValue(mail)}})), std::nullopt);
  const std::string token = RandomId(kTokenLength);
  ASSERT_EQ(ask(Request::Op::SignIn, Value::Of({{"token", token}, {"credential", ToValue(mail)}})), std::nullopt);
  ASSERT_EQ(ask(Request::Op::SignOut, Value::Of({{"token", token}})), std::nullopt);

  const auto again = std::make_shared<TestPeer>("192.0.2.2");
  service->Receive(
      service->Connect(again),
      Encode(Request{.op = Request::Op::Hello,
                     .id = 1,
                     .args = Value::Of({{"version", kProtocolVersion}, {"writer", "device"}, {"token", token}})}));
  const Answer hello = again->Await(1);
  ASSERT_TRUE(hello.error) << "the hello opens " << hello.value.ToJson();
  EXPECT_EQ(hello.error->Code(), ErrorCode::PermissionDenied);
  EXPECT_EQ(ask(Request::Op::SignIn, Value::Of({{"token", token}})), ErrorCode::PermissionDenied) << "as a guest";
  EXPECT_EQ(Rows("a").size(), 1U);
  EXPECT_EQ(ask(Request::Op::SignIn, Value::Of({{"token", RandomId(kTokenLength)}, {"credential", ToValue(mail)}})),
            std::nullopt);
}

// A device signed in with a password, whose session a copy of its folder signs out, is signed out as the service closes
// its connection: it makes no guest account of its own, and a new sign-in writes as before.
TEST_P(AuthTest, ADeviceSignedInWithAPasswordWhoseSessionEndsElsewhereIsSignedOut) {
  Player ann(Options("ann"));
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  Player phone(Options("phone"));
  ASSERT_NO_FATAL_FAILURE(SignInPhoneAndCopyIt(ann, phone, mail));
  {
    Player copy(Options("copy"));
    copy->GetAuth().SignOut();
    copy->Sync();
  }
  const size_t accounts = Rows("a").size();
  phone->Sync();
  EXPECT_FALSE(phone->GetAuth().CurrentUser()) << "signed in as " << phone->GetAuth().CurrentUser()->uid;
  EXPECT_EQ(Rows("a").size(), accounts);
  phone.Await<Account>([&](auto done) { phone->GetAuth().SignInAnonymously(done); }).Get();
  EXPECT_TRUE(phone.Set("users/" + phone.Uid() + "/coins", 1).Ok());
}

Request HelloWith(int64_t id, const std::string& token) {
  return {.op = Request::Op::Hello,
          .id = id,
          .args = Value::Of({{"version", kProtocolVersion}, {"writer", "device"}, {"token", token}})};
}
Request WriteOf(int64_t id, const std::string& path, Value value) {
  return {.op = Request::Op::Write, .id = id, .args = Value::Of({{"oldest", id}}), .changes = {{Path(path), value}}};
}
Request SignOutOf(int64_t id, const std::string& token) {
  return {.op = Request::Op::SignOut, .id = id, .args = Value::Of({{"token", token}})};
}

// Holds the service's thread in the first frame that it sends, until let go, so that whatever arrives meanwhile is
// handled in the next round, together.
class RoundHolder final : public Peer {
 public:
  void Send(std::string /*frame*/) override {
    if (std::exchange(isFirst, false)) {
      entered.set_value();
      letGo.get_future().wait();
    }
  }
  void Close() override {}

  std::promise<void> entered;
  std::promise<void> letGo;

 private:
  bool isFirst = true;
};

// A copy of a player's token speaks for him no longer from the commit that signs it out, whatever else that round
// holds and however long its answers wait: a hello whose answer waits behind a read of its connection greets nobody,
// a write committed after the sign-out is not stored, and every connection that said hello with the token closes.
TEST_P(AuthTest, ASignOutEndsItsSessionForWhatItsRoundHoldsAfterIt) {
  for (const bool thiefGreetsFirst : {false, true}) {
    SCOPED_TRACE(thiefGreetsFirst ? "a write after the sign-out in its commit" : "a hello answered behind a read");
    const std::string token = RandomId(kTokenLength);
    const auto ann = std::make_shared<TestPeer>("192.0.2.1");
    service->Receive(service->Connect(ann), Encode(HelloWith(1, token)));
    const std::string uid = ann->Await(1).value["account"]["uid"].AsString();
    const auto thief = std::make_shared<TestPeer>("192.0.2.2");
    const Service::ConnectionId thiefs = service->Connect(thief);
    if (thiefGreetsFirst) {
      service->Receive(thiefs, Encode(HelloWith(1, token)));
      ASSERT_FALSE(thief->Await(1).error);
    }
    // As the game signs out: on a connection of its own.
    const auto signingOut = std::make_shared<TestPeer>("192.0.2.3");
    const Service::ConnectionId signingOuts = service->Connect(signingOut);
    const auto holder = std::make_shared<RoundHolder>();
    service->Receive(service->Connect(holder), Encode(Request{.op = Request::Op::Time, .id = 1}));
    holder->entered.get_future().wait();
    if (!thiefGreetsFirst) {
      service->Receive(thiefs, Encode(Request{.op = Request::Op::Get, .id = 1, .query = {.path = Path("users")}}));
      service->Receive(thiefs, Encode(HelloWith(2, token)));
    }
    service->Receive(signingOuts, Encode(SignOutOf(1, token)));
    if (thiefGreetsFirst) service->Receive(thiefs, Encode(WriteOf(2, "users/" + uid + "/name", "Thief")));
    holder->letGo.set_value();
    ASSERT_FALSE(signingOut->Await(1).error);
    service->Receive(thiefs, Encode(WriteOf(3, "users/" + uid + "/coins", 99)));

    EXPECT_EQ(service->Get("users/" + uid), Value()) << "a write as the player was stored";
    EXPECT_TRUE(thief->IsClosed());
    EXPECT_TRUE(ann->IsClosed());
    if (!thiefGreetsFirst) EXPECT_FALSE(thief->Has(2) && !thief->Await(2).error) << "the late hello greets";
  }
}

// A round's commit that runs again, or fails, leaves no write judged by a sign-out that it did not store; a sign-out
// stored on its own still ends the writer whose write is stored after it.
TEST(SignOutCommitTest, AWriteIsJudgedByTheSessionAsItsCommitLeavesIt) {
  struct Case {
    const char* name;
    bool isWriteFirst;
    bool readsFirst;
    int conflicts;
    bool endsTheWriter;
  };
  for (const Case& c :
       {Case{"a write before the sign-out, its commit run again", true, false, 1, false},
        Case{"a write before the sign-out, each job alone", true, false, 6, false},
        Case{"a write after a sign-out that failed, whose answer waits behind a read", false, true, 12, false},
        Case{"a write after the sign-out, each job alone", false, false, 6, true}}) {
    SCOPED_TRACE(c.name);
    const os::TempFolder dir;
    auto counting = std::make_unique<CountingStore>(OpenStore(dir / "store.db"));
    CountingStore& store = *counting;
    CommitLoop loop(std::move(counting), true);
    Requests requests(loop, {});
    const auto open = [&](const std::string& address) { return Track(loop, address); };
    const auto post = [&](const std::shared_ptr<Connection>& connection, const Request& request) {
      loop.Post(*requests.JobFor(connection, Encode(request)));
    };
    const auto settle = [&] {
      std::promise<void> settled;
      loop.Post({.done = [&](const Result<Value>&) { settled.set_value(); }});
      settled.get_future().wait();
    };
    const std::string token = RandomId(kTokenLength);
    const auto [ann, anns] = open("192.0.2.1");
    const auto [out, outs] = open("192.0.2.3");
    post(anns, HelloWith(1, token));
    const std::string uid = ann->Await(1).value["account"]["uid"].AsString();

    HeldLoop held(loop);
    if (c.readsFirst) post(outs, Request{.op = Request::Op::Get, .id = 1, .query = {.path = Path("users")}});
    if (c.isWriteFirst) post(anns, WriteOf(2, "users/" + uid + "/coins", 5));
    post(outs, SignOutOf(2, token));
    if (!c.isWriteFirst) post(anns, WriteOf(2, "users/" + uid + "/coins", 5));
    store.conflictingCommits = c.conflicts;
    held.LetGo();
    const Answer signedOut = out->Await(2);
    settle();
    EXPECT_EQ(store.conflictingCommits, 0);
    EXPECT_EQ(signedOut.error.has_value(), !c.isWriteFirst && !c.endsTheWriter)
        << (signedOut.error ? signedOut.error->what() : std::string("signed out"));
    if (c.endsTheWriter) {
      EXPECT_FALSE(ann->Has(2)) << "the write is answered";
      EXPECT_TRUE(ann->IsClosed());
      loop.Stop();
      continue;
    }
    ASSERT_TRUE(ann->Has(2)) << "no answer to the write";
    const Answer ack = ann->Await(2);
    EXPECT_FALSE(ack.error) << "the write is refused: " << ack.error->what();
    if (!c.isWriteFirst) {
      const auto [again, agains] = open("192.0.2.4");
      post(agains, HelloWith(1, token));
      EXPECT_FALSE(again->Await(1).error) << "the session that the failed sign-out left does not open";
    }
    loop.Stop();
  }
}

// A phone signed in with a password writes just as a copy of its folder signs out, in the same round, while the
// sign-out's answer waits behind the game's own listen on its new connection. The write should wait on the phone for
// its account to sign in again, as an unsent write does.
TEST_P(AuthTest, AWriteMadeAsItsSessionEndsWaitsOnTheDeviceForItsAccount) {
  Player ann(Options("ann"));
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  Player phone(Options("phone"));
  ASSERT_NO_FATAL_FAILURE(SignInPhoneAndCopyIt(ann, phone, mail));
  const std::string coins = "users/" + ann.Uid() + "/coins";
  const std::string token = LocalState(dir / "copy" / "realtime" / "embedded").LoadSignIn()["token"].AsString();
  ASSERT_EQ(token.size(), kTokenLength);

  const auto copy = std::make_shared<TestPeer>("192.0.2.3");
  const Service::ConnectionId copys = service->Connect(copy);
  service->Receive(copys, Encode(Request{.op = Request::Op::Hello,
                                         .id = 1,
                                         .args = Value::Of({{"version", kProtocolVersion}, {"writer", "other"}})}));
  ASSERT_FALSE(copy->Await(1).error);
  const auto holder = std::make_shared<RoundHolder>();
  service->Receive(service->Connect(holder), Encode(Request{.op = Request::Op::Time, .id = 1}));
  holder->entered.get_future().wait();
  service->Receive(copys, Encode(Request{.op = Request::Op::Listen, .id = 2, .query = {.path = Path("env")}}));
  service->Receive(copys, Encode(SignOutOf(3, token)));
  std::optional<Result<>> written;
  phone->Reference(coins).Set(7, [&](const Result<>& outcome) { written = outcome; });
  holder->letGo.set_value();
  ASSERT_FALSE(copy->Await(3).error);
  phone->Sync();
  EXPECT_FALSE(written && written->Ok()) << "acknowledged under the ended session";
  EXPECT_FALSE(phone->GetAuth().CurrentUser());
  EXPECT_EQ(service->Get(coins), Value()) << "stored after the sign-out";
  ASSERT_EQ(SignIn(phone, mail).Get().uid, ann.Uid());
  phone->Sync();
  EXPECT_EQ(service->Get(coins), Value(7)) << "the write made as the session ended is lost";
}

// A sign-out needs no hello and no session: each one of an unknown token should leave nothing behind.
TEST_P(AuthTest, SignOutsOfUnknownTokensLeaveNoRows) {
  const auto peer = std::make_shared<TestPeer>("192.0.2.1");
  const Service::ConnectionId connection = service->Connect(peer);
  constexpr int64_t kSignOuts = 1000;
  for (int64_t id = 1; id <= kSignOuts; ++id) {
    service->Receive(connection, Encode(SignOutOf(id, RandomId(kTokenLength))));
  }
  ASSERT_FALSE(peer->Await(kSignOuts).error);
  EXPECT_EQ(Rows("s").size(), 0U) << "rows made by one connection that never said hello";
}

// A raw connection, as a hostile client would make, from an address of its choice.
class RawPeer final : public Peer {
 public:
  explicit RawPeer(std::string address) : address(std::move(address)) {}

  void Send(std::string frame) override {
    const std::lock_guard lock(mutex);
    for (Answer& answer : ParseAnswers(frame)) answers.push_back(std::move(answer));
    arrived.notify_all();
  }
  void Close() override {}
  std::string Address() const override { return address; }

  // Waits on the service's thread, not on a clock.
  Answer Await(int64_t id) {
    std::unique_lock lock(mutex);
    const auto found = [&] { return std::ranges::find(answers, id, &Answer::id); };
    arrived.wait(lock, [&] { return found() != answers.end(); });
    return *found();
  }

 private:
  std::string address;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Answer> answers;
};

class PasswordFloodTest : public testing::Test {
 protected:
  struct Connection {
    std::shared_ptr<RawPeer> peer;
    Service::ConnectionId id;
  };

  Connection Connect(const std::string& address) {
    const auto peer = std::make_shared<RawPeer>(address);
    return {peer, service.Connect(peer)};
  }

  // Sends a sign-in, and returns its id.
  int64_t SignIn(const Connection& connection, const std::string& password, const std::string& name = "ann") {
    const int64_t id = ++lastId;
    const std::string token = fmt::format("{:0>43}", id);
    const Request request{
        .op = Request::Op::SignIn,
        .id = id,
        .args = Value::Of({{"token", token}, {"credential", ToValue(Credential::Social(name, password))}})};
    service.Receive(connection.id, Encode(request));
    return id;
  }

  // Sends a request with a credential, and returns its id.
  int64_t Send(const Connection& connection, Request::Op op, const Credential& credential) {
    const int64_t id = ++lastId;
    const Request request{
        .op = op,
        .id = id,
        .args = Value::Of({{"token", fmt::format("{:0>43}", id)}, {"credential", ToValue(credential)}})};
    service.Receive(connection.id, Encode(request));
    return id;
  }

  std::optional<ErrorCode> Outcome(const Connection& connection, int64_t id) {
    const Answer answer = connection.peer->Await(id);
    return answer.error ? std::optional(answer.error->Code()) : std::nullopt;
  }

  os::TempFolder dir;
  Service service{{.store = (dir / "store.db").string(), .testClock = true, .littleMemory = true}};
  int64_t lastId = 0;
};

TEST_F(PasswordFloodTest, AnHonestSignInGoesThroughAFloodOfWrongPasswords) {
  service.SetTime(kTestTime);
  const Connection owner = Connect("10.0.0.1");
  ASSERT_EQ(Outcome(owner, SignIn(owner, "correct horse")), std::nullopt) << "the first use claims the name";

  std::vector<std::pair<Connection, int64_t>> flood;
  for (int i = 0; i < 80; ++i) {
    const Connection attacker = Connect("10.0.0.66");
    flood.emplace_back(attacker, SignIn(attacker, "wrong horse"));
  }
  EXPECT_EQ(Outcome(owner, SignIn(owner, "correct horse")), std::nullopt);
  size_t checked = 0;
  for (const auto& [attacker, id] : flood) {
    const auto outcome = Outcome(attacker, id);
    checked += outcome == ErrorCode::WrongPassword;
    EXPECT_TRUE(outcome == ErrorCode::WrongPassword || outcome == ErrorCode::Busy);
  }
  // However fast the gate runs beside the flood's arrival, an address is checked at most for its free failures and
  // then only for what it already had waiting.
  EXPECT_LE(checked, PasswordGate::kFreeFailures + 1 + PasswordGate::kWaitingPerAddress)
      << "the flood waits its turn behind its own share";
}

TEST_F(PasswordFloodTest, RepeatedFailuresWaitLongerButTheOwnerElsewhereDoesNot) {
  service.SetTime(kTestTime);
  const Connection owner = Connect("10.0.0.1");
  ASSERT_EQ(Outcome(owner, SignIn(owner, "correct horse")), std::nullopt);
  const Connection guesser = Connect("10.0.0.66");
  for (int i = 0; i <= PasswordGate::kFreeFailures; ++i) {
    EXPECT_EQ(Outcome(guesser, SignIn(guesser, "guess " + std::to_string(i))), ErrorCode::WrongPassword) << i;
  }
  const int64_t refused = SignIn(guesser, "one more guess");
  const Answer answer = guesser.peer->Await(refused);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->Code(), ErrorCode::Busy);
  EXPECT_STREQ(answer.error->what(), "Too many wrong passwords; try again in 1 s");
  EXPECT_EQ(Outcome(owner, SignIn(owner, "correct horse")), std::nullopt);

  service.SetTime(kTestTime + PasswordGate::kFirstBackOffMillis);
  EXPECT_EQ(Outcome(guesser, SignIn(guesser, "correct horse")), std::nullopt);
}

// The store finds one identity whatever the case of the name's letters, so each spelling is the same account to guess.
TEST_F(PasswordFloodTest, GuessesUnderOneNameInOtherLettersCaseWaitAsOne) {
  service.SetTime(kTestTime);
  const Connection owner = Connect("10.0.0.1");
  ASSERT_EQ(Outcome(owner, SignIn(owner, "correct horse", "Ann")), std::nullopt);
  const Connection guesser = Connect("10.0.0.66");
  const std::string spellings[] = {"ann", "ANN", "aNn", "AnN", "anN", "Ann", "aNN"};
  for (size_t i = 0; i <= PasswordGate::kFreeFailures; ++i) {
    EXPECT_EQ(Outcome(guesser, SignIn(guesser, "guess", spellings[i])), ErrorCode::WrongPassword) << spellings[i];
  }
  for (size_t i = PasswordGate::kFreeFailures + 1; i < std::size(spellings); ++i) {
    EXPECT_EQ(Outcome(guesser, SignIn(guesser, "guess", spellings[i])), ErrorCode::Busy) << spellings[i];
  }
  EXPECT_EQ(Outcome(owner, SignIn(owner, "correct horse", "ANN")), std::nullopt) << "the owner's own address";

  const Connection manyCases = Connect("10.0.0.77");
  for (int address = 0; address < PasswordGate::kFreeAccountFailures; ++address) {
    const Connection other = Connect(fmt::format("10.1.0.{}", address));
    EXPECT_EQ(Outcome(other, SignIn(other, "guess", spellings[address % std::size(spellings)])),
              ErrorCode::WrongPassword);
  }
  for (int guess = 0; guess < PasswordGate::kNewAddressGuesses; ++guess) {
    EXPECT_EQ(Outcome(manyCases, SignIn(manyCases, "guess", spellings[guess])), ErrorCode::WrongPassword);
  }
  EXPECT_EQ(Outcome(manyCases, SignIn(manyCases, "guess", "ANN")), ErrorCode::Busy)
      << "the account that many addresses guess at waits in every spelling";
}

// A host is given a whole IPv6 /64 and may guess from a fresh address of it each time; an IPv4 guesser may come mapped
// over IPv6 as well as plainly, or through a translator to IPv6, which writes his address in its last four bytes.
TEST_F(PasswordFloodTest, TheAddressesOfOneIpv6NetworkOrOneMappedIpv4AddressGuessAsOne) {
  service.SetTime(kTestTime);
  const Connection owner = Connect("10.0.0.1");
  ASSERT_EQ(Outcome(owner, SignIn(owner, "correct horse")), std::nullopt);
  const std::vector<std::string> guessers[] = {
      {"2001:db8:1:2::1", "2001:db8:1:2::2", "2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2:abcd::9",
       "2001:db8:1:2::3"},
      {"10.0.0.66", "::ffff:10.0.0.66", "::ffff:10.0.0.66", "10.0.0.66", "::ffff:10.0.0.66"},
      {"fe80::1%eth0", "fe80::2%eth0", "fe80::3%eth1", "fe80::4", "fe80::5%2"},
      {"64:ff9b::10.0.0.88", "10.0.0.88", "::ffff:10.0.0.88", "::ffff:0:10.0.0.88", "::10.0.0.88"},
  };
  for (const auto& addresses : guessers) {
    for (size_t i = 0; i < addresses.size(); ++i) {
      const Connection guesser = Connect(addresses[i]);
      const auto expected = i <= PasswordGate::kFreeFailures ? ErrorCode::WrongPassword : ErrorCode::Busy;
      EXPECT_EQ(Outcome(guesser, SignIn(guesser, "guess")), expected) << addresses[i];
    }
  }
  // Each its own address: the next /64, other IPv4 clients mapped or translated, and the loopback, which is written as
  // an IPv4 address in the old compatible form would be.
  for (const char* apart : {"2001:db8:1:3::1", "::ffff:10.0.0.67", "64:ff9b::10.0.0.89", "::1"}) {
    const Connection neighbour = Connect(apart);
    EXPECT_EQ(Outcome(neighbour, SignIn(neighbour, "guess")), ErrorCode::WrongPassword) << apart;
  }
}

// Guessing from many addresses costs a fresh address for every few guesses, and never locks the owner out of a new one.
TEST_F(PasswordFloodTest, ManyAddressesGuessingOneAccountWaitLongerButTheOwnerDoesNot) {
  service.SetTime(kTestTime);
  const Connection owner = Connect("10.0.0.1");
  ASSERT_EQ(Outcome(owner, SignIn(owner, "correct horse")), std::nullopt);
  const auto guessFrom = [&](const std::string& address) {
    const Connection guesser = Connect(address);
    return Outcome(guesser, SignIn(guesser, "guess"));
  };
  for (int address = 0; address < PasswordGate::kFreeAccountFailures; ++address) {
    EXPECT_EQ(guessFrom(fmt::format("10.1.0.{}", address)), ErrorCode::WrongPassword) << address;
  }
  EXPECT_EQ(guessFrom("10.1.0.0"), ErrorCode::WrongPassword) << "the first that waits";
  EXPECT_EQ(guessFrom("10.1.0.0"), ErrorCode::Busy) << "an address that has guessed twice waits with the account";
  for (int guess = 0; guess < PasswordGate::kNewAddressGuesses; ++guess) {
    EXPECT_EQ(guessFrom("10.2.0.1"), ErrorCode::WrongPassword) << "a new address has a guess or two";
  }
  EXPECT_EQ(guessFrom("10.2.0.1"), ErrorCode::Busy) << "and then waits with the account";
  EXPECT_EQ(Outcome(owner, SignIn(owner, "correct horse")), std::nullopt) << "from an address it knows";
  const Connection travelling = Connect("10.3.0.1");
  EXPECT_EQ(Outcome(travelling, SignIn(travelling, "correct horse")), std::nullopt) << "and from a new one";

  service.SetTime(kTestTime + PasswordGate::kMaxBackOffMillis);
  EXPECT_EQ(guessFrom("10.1.0.0"), ErrorCode::WrongPassword) << "once the account's wait is over";
}

// What a guesser is told, and how long he waits, says nothing of whether the address has an account: under one of none,
// each password is a wrong one, counted as one, however short or long.
TEST_F(PasswordFloodTest, AGuesserCannotTellWhetherAnAddressHasAnAccount) {
  service.SetTime(kTestTime);
  const Connection owner = Connect("10.0.0.1");
  service.Receive(owner.id, Encode(HelloWith(++lastId, fmt::format("{:0>43}", lastId))));
  owner.peer->Await(lastId);
  ASSERT_EQ(Outcome(owner, Send(owner, Request::Op::Link, Credential::Email("ann@example.org", "correct horse"))),
            std::nullopt);
  const std::string addresses[] = {"ann@example.org", "bob@example.org"};
  for (size_t which = 0; which < std::size(addresses); ++which) {
    const std::string& address = addresses[which];
    const Connection guesser = Connect(fmt::format("10.0.1.{}", which));
    const auto guess = [&](const std::string& password) {
      return Outcome(guesser, Send(guesser, Request::Op::SignIn, Credential::Email(address, password)));
    };
    const std::string guesses[] = {"x", std::string(2000, 'x'), "guess 2", "guess 3"};
    static_assert(std::size(guesses) == PasswordGate::kFreeFailures + 1);
    for (const std::string& password : guesses) {
      EXPECT_EQ(guess(password), ErrorCode::WrongPassword) << address << " " << password.substr(0, 8);
    }
    EXPECT_EQ(guess("one more guess"), ErrorCode::Busy) << address;
  }
  EXPECT_EQ(Outcome(owner, Send(owner, Request::Op::SignIn, Credential::Email("ann@example.org", "correct horse"))),
            std::nullopt);
}

// An address is the account's own only once it has signed in to it: a link of the name made before the account was,
// and refused, makes the address no owner's, to guess from as the owner signs in.
TEST_F(PasswordFloodTest, OnlyASignInMakesAnAddressTheAccountsOwn) {
  service.SetTime(kTestTime);
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  const Connection early = Connect("10.0.0.66");
  EXPECT_EQ(Outcome(early, Send(early, Request::Op::Link, mail)), ErrorCode::PermissionDenied) << "nobody signed in";
  const Connection owner = Connect("10.0.0.1");
  service.Receive(owner.id, Encode(HelloWith(++lastId, fmt::format("{:0>43}", lastId))));
  owner.peer->Await(lastId);
  ASSERT_EQ(Outcome(owner, Send(owner, Request::Op::Link, mail)), std::nullopt);
  const auto guessFrom = [&](const Connection& guesser) {
    return Outcome(guesser, Send(guesser, Request::Op::SignIn, Credential::Email(mail.name, "guess!")));
  };
  for (int address = 0; address <= PasswordGate::kFreeAccountFailures; ++address) {
    EXPECT_EQ(guessFrom(Connect(fmt::format("10.1.0.{}", address))), ErrorCode::WrongPassword) << address;
  }
  for (int guess = 0; guess < PasswordGate::kNewAddressGuesses; ++guess) {
    EXPECT_EQ(guessFrom(early), ErrorCode::WrongPassword) << guess;
  }
  EXPECT_EQ(guessFrom(early), ErrorCode::Busy) << "it waits with the account, as any address that never signed in";
  EXPECT_EQ(Outcome(owner, Send(owner, Request::Op::SignIn, mail)), std::nullopt);
}

// The gate's thread is held on a first check while 80 addresses that have guessed wrong queue all that they may; an
// honest sign-in that comes last still finds room, and is checked among the first.
TEST(PasswordGateTest, AnHonestSignInGoesBeforeTheAddressesThatGuess) {
  std::mutex mutex;
  std::condition_variable changed;
  bool isHeld = true;
  bool isRunning = false;
  std::vector<std::string> order;
  // Last, so that the checks that it still runs as it goes find all of the above.
  PasswordGate gate([] { return kTestTime; });
  const auto note = [&](const std::string& who) {
    return [&, who] {
      const std::lock_guard lock(mutex);
      order.push_back(who);
      changed.notify_all();
    };
  };
  gate.Submit("10.9.9.9", "first", [&] {
    std::unique_lock lock(mutex);
    isRunning = true;
    changed.notify_all();
    changed.wait(lock, [&] { return !isHeld; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return isRunning; });
  }
  constexpr int kGuessers = 80;
  size_t refused = 0;
  for (int address = 0; address < kGuessers; ++address) {
    const std::string from = fmt::format("10.1.{}.{}", address / 250, address % 250);
    gate.Record(from, "victim", true);
    for (size_t check = 0; check < PasswordGate::kWaitingPerAddress; ++check) {
      try {
        gate.Submit(from, "victim", note("guess"));
      } catch (const Error& error) {
        EXPECT_EQ(error.Code(), ErrorCode::Busy);
        ++refused;
      }
    }
  }
  EXPECT_EQ(refused, kGuessers * PasswordGate::kWaitingPerAddress - PasswordGate::kMaxWaiting)
      << "the guesses fill their room";
  gate.Submit("10.0.0.1", "ann", note("ann"));
  {
    const std::lock_guard lock(mutex);
    isHeld = false;
  }
  changed.notify_all();
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return std::ranges::find(order, "ann") != order.end(); });
  EXPECT_LE(std::ranges::find(order, "ann") - order.begin(), 1) << "at most one guess goes first";
}

}  // namespace
}  // namespace zembrel::realtime
