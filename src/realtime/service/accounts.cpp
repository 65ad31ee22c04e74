#include "realtime/service/accounts.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>

#include "realtime/model/keys.h"
#include "realtime/model/protocol.h"

namespace zembrel::realtime {
namespace {

constexpr size_t kUidLength = 16;
// Players read their ids out and type them, so there is one case and no 0, o, 1 or l.
constexpr std::string_view kUidDigits = "23456789abcdefghijkmnpqrstuvwxyz";
constexpr size_t kMaxPasswordBytes = 1024;

Error WrongPassword() { return {ErrorCode::WrongPassword, "The name or the password is wrong"}; }

std::string Digest(std::string_view purpose, const std::string& token) {
  if (token.size() != kTokenLength) throw Error(ErrorCode::InvalidArgument, "The session token is malformed");
  const std::string text = std::string(purpose) + token;
  std::string digest(crypto_generichash_BYTES, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                     reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return digest;
}

std::string UidOf(const std::string& token) {
  std::string uid = Digest("uid", token).substr(0, kUidLength);
  for (char& digit : uid) digit = kUidDigits[static_cast<unsigned char>(digit) % kUidDigits.size()];
  return uid;
}

std::string AccountKey(const std::string& uid) { return "a" + uid; }
std::string DeveloperKey(const std::string& uid) { return "g" + uid; }
std::string SessionKey(const std::string& token) { return "s" + Digest("session", token); }

std::string IdentityKey(const Credential& credential) {
  const bool isEmail = credential.provider == Credential::Provider::Email;
  const std::string& name = credential.name;
  if (name.size() > kMaxSignInNameBytes || !IsValidKey(name) || (isEmail && name.find('@') == std::string::npos)) {
    throw Error(ErrorCode::InvalidArgument, isEmail ? "That is not an e-mail address" : "That name cannot be used");
  }
  return (isEmail ? "pe" : "ps") + SignInName(name);
}

}  // namespace

std::string SignInName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return folded;
}

std::string CheckPassword(const Credential& credential, const std::optional<Accounts::Identity>& identity,
                          bool littleMemory, bool mayMakeIdentity) {
  const std::string& password = credential.password;
  // 64 MiB in 2 passes, or 8 MiB in 16. A hash says how it was made, so either kind can be checked anywhere.
  const auto hashed = [&] {
    const size_t share = littleMemory ? 8 : 1;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE * share,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE / share, crypto_pwhash_ALG_ARGON2ID13) != 0) {
      throw Error(ErrorCode::Busy, "The server is short of memory; try again");
    }
    return std::string(hash);
  };
  if (identity) {
    if (crypto_pwhash_str_verify(identity->passwordHash.c_str(), password.data(), password.size()) != 0) {
      throw WrongPassword();
    }
    return identity->passwordHash;
  }
  // As for an identity's wrong password, in words, in time and whatever its length, so that neither tells a guesser
  // that the name has no account.
  if (!mayMakeIdentity) {
    hashed();
    throw WrongPassword();
  }
  if (password.size() < kMinPasswordLength) {
    throw Error(ErrorCode::InvalidArgument, fmt::format("A password needs at least {} characters", kMinPasswordLength));
  }
  if (password.size() > kMaxPasswordBytes) {
    throw Error(ErrorCode::InvalidArgument, fmt::format("A password may be {} bytes long at most", kMaxPasswordBytes));
  }
  return hashed();
}

Account Accounts::ResumeOrCreate(const std::string& token, const Creating& creating) {
  const Error ended(ErrorCode::PermissionDenied, "This session has ended; sign in again");
  const auto uid = store.Get(SessionKey(token));
  if (uid && uid->empty()) throw ended;
  if (const auto account = uid ? Load(*uid) : std::nullopt) return *account;
  const Account account{.uid = UidOf(token)};
  if (Load(account.uid)) throw ended;
  if (creating) creating();
  store.Put(AccountKey(account.uid), ToValue(account).ToJson());
  store.Put(SessionKey(token), account.uid);
  return account;
}

// The session stays, as ended: a token that a password sign-in gave leads to no account of its own to refuse it by. A
// token that holds no session leaves nothing, so sign-outs of made-up tokens fill no disk.
void Accounts::EndSession(const std::string& token) {
  if (const auto uid = store.Get(SessionKey(token)); uid && !uid->empty()) store.Put(SessionKey(token), "");
}

std::optional<Accounts::Identity> Accounts::Find(const Credential& credential) const {
  const auto stored = store.Get(IdentityKey(credential));
  if (!stored) return std::nullopt;
  const Value fields = Value::FromJson(*stored);
  return Identity{fields["uid"].AsString(), fields["hash"].AsString()};
}

// Someone else may have claimed the name while the password was being hashed.
std::optional<Accounts::Identity> Accounts::FindChecked(const Credential& credential,
                                                        const std::string& passwordHash) const {
  auto identity = Find(credential);
  if (identity && identity->passwordHash != passwordHash) throw Error(ErrorCode::Busy, "Please try again");
  return identity;
}

Account Accounts::SignIn(const std::string& token, const Credential& credential, const std::string& passwordHash,
                         const Creating& creating) {
  if (const auto identity = FindChecked(credential, passwordHash)) {
    store.Put(SessionKey(token), identity->uid);
    return Load(identity->uid).value();
  }
  if (credential.provider == Credential::Provider::Email) throw WrongPassword();
  return Link(ResumeOrCreate(token, creating).uid, credential, passwordHash);
}

Account Accounts::Link(const std::string& uid, const Credential& credential, const std::string& passwordHash) {
  auto account = Load(uid);
  if (!account) throw Error(ErrorCode::PermissionDenied, "Nobody is signed in");
  const auto identity = FindChecked(credential, passwordHash);
  if (identity && identity->uid != uid) {
    throw Error(ErrorCode::CredentialAlreadyInUse, "This credential is already in use by another account");
  }
  // The game links only an anonymous account. Any other would let one account take every name there is.
  if (!identity && !account->isAnonymous) {
    throw Error(ErrorCode::PermissionDenied, "This account has a name to sign in with already");
  }
  account->isAnonymous = false;
  if (credential.provider == Credential::Provider::Social) account->displayName = credential.name;
  store.Put(AccountKey(uid), ToValue(*account).ToJson());
  store.Put(IdentityKey(credential), Value::Of({{"uid", uid}, {"hash", passwordHash}}).ToJson());
  return *account;
}

bool Accounts::IsDeveloper(const std::string& uid) const { return store.Get(DeveloperKey(uid)).has_value(); }

void Accounts::SetDeveloper(const std::string& uid, bool granted) {
  if (!Load(uid)) throw Error(ErrorCode::NotFound, fmt::format("There is no account \"{}\"", uid));
  if (granted) {
    store.Put(DeveloperKey(uid), "");
  } else {
    store.Erase(DeveloperKey(uid));
  }
}

std::optional<Account> Accounts::Load(const std::string& uid) const {
  const auto stored = store.Get(AccountKey(uid));
  if (!stored) return std::nullopt;
  return AccountFrom(Value::FromJson(*stored));
}

}  // namespace zembrel::realtime
