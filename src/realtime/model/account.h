#pragma once

#include <string>

namespace zembrel::realtime {

struct Account {
  std::string uid;
  // The name of the linked social identity, else empty.
  std::string displayName;
  bool isAnonymous = true;

  bool operator==(const Account&) const = default;
};

struct Credential {
  enum class Provider { Email, Social };

  static Credential Email(std::string address, std::string password) {
    return {Provider::Email, std::move(address), std::move(password)};
  }
  // An identity that the service keeps. The first use of a name claims it with that password.
  static Credential Social(std::string name, std::string password) {
    return {Provider::Social, std::move(name), std::move(password)};
  }

  Provider provider = Provider::Email;
  std::string name;
  std::string password;
};

inline constexpr size_t kMinPasswordLength = 6;
// The longest name to sign in with, in bytes. A social identity's name is also the account's display name.
inline constexpr size_t kMaxSignInNameBytes = 128;

}  // namespace zembrel::realtime
