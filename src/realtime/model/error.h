#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace zembrel::realtime {

// The numbers travel between client and service: never reuse one.
enum class ErrorCode {
  InvalidArgument = 1,
  PermissionDenied = 2,
  Offline = 3,
  WriteCanceled = 4,
  Storage = 5,
  NotFound = 6,
  Protocol = 7,
  WrongPassword = 8,
  Busy = 9,
  CredentialAlreadyInUse = 10,
  // A take asked for more than the node holds; nothing of the write was stored.
  NotEnough = 11,
  // Allowed later but not yet, such as a player's rejoining a clan that took him out, within its cooldown. A client
  // that does not know the code takes it as any other failure.
  TooSoon = 12,
};

// Every failure of the database, of sign-in and of the other services. The message is fit to show to a player.
class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& message) : std::runtime_error(message), code(code) {}
  ErrorCode Code() const { return code; }

 private:
  ErrorCode code;
};

// The outcome of an operation that finishes later.
template <class T = std::monostate>
class Result {
 public:
  Result(T value = {}) : outcome(std::move(value)) {}
  Result(Error error) : outcome(std::move(error)) {}

  bool Ok() const { return outcome.index() == 0; }
  // Only when not Ok().
  const Error& Failure() const { return std::get<Error>(outcome); }
  // Throws the failure, if there was one.
  const T& Get() const {
    if (!Ok()) throw Failure();
    return std::get<T>(outcome);
  }
  // The same, moved out of a result that is done with.
  T Take() && {
    if (!Ok()) throw Failure();
    return std::get<T>(std::move(outcome));
  }

 private:
  std::variant<T, Error> outcome;
};

template <class T = std::monostate>
using Callback = std::function<void(Result<T>)>;

}  // namespace zembrel::realtime
