#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace zembrel {

// The base of every error that the game raises on purpose.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The work was given up on purpose. A forgotten task ends quietly on it.
struct Cancelled : Error {
  Cancelled() : Error("The operation was cancelled") {}
  using Error::Error;
};

// A `Ref` was used, or a wait was pending, after its object had gone. A forgotten task ends quietly on it.
struct ObjectDestroyed : Error {
  ObjectDestroyed() : Error("The object has been destroyed") {}
};

// A forgotten task ends with a warning on these two.
struct TimedOut : Error {
  TimedOut() : Error("The operation timed out") {}
  using Error::Error;
};
struct Offline : Error {
  using Error::Error;
};

struct KeyNotFound : Error {
  using Error::Error;
};
struct InvalidArgument : Error {
  using Error::Error;
};
struct InvalidOperation : Error {
  using Error::Error;
};

// A file that cannot be used. The message starts with "file:line: ".
struct DataError : Error {
  DataError(const std::string& file, int line, const std::string& problem)
      : Error(file + ":" + std::to_string(line) + ": " + problem) {}
};

// The message of any exception.
std::string ErrorMessage(const std::exception_ptr& error);

// Logs an error that nobody is left to catch, at the level that its kind deserves (see above).
void ReportUnhandled(const std::exception_ptr& error);

// Whether `error` is a `TimedOut` or an `Offline`: a link that is lost or silent, which is worth a warning, not an
// error.
bool IsLinkFailure(const std::exception_ptr& error);

// Runs a hook or a callback so that its failure is reported and does not reach the caller.
template <class F>
void RunGuarded(F&& action) {
  try {
    action();
  } catch (...) {
    ReportUnhandled(std::current_exception());
  }
}

// Whether `error` is an E.
template <class E>
bool IsError(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace zembrel
