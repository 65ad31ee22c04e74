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

}  // namespace
}  // namespace zembrel::realtime
