/*
 * Classifies a stored exception by rethrowing it and seeing which handler takes it, to get its
 * text or log level.
 */
#include "engine/core/errors.h"

#include "engine/core/log.h"

namespace zembrel {

std::string ErrorMessage(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  // Reached on null, or on something not derived from std::exception.
  return "Unknown error";
}

// `error` must not be null, since it is rethrown without a check.
void ReportUnhandled(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Cancelled&) {
  } catch (const ObjectDestroyed&) {
  } catch (const TimedOut& e) {
    Log(LogLevel::Warning, e.what());
  } catch (const Offline& e) {
    Log(LogLevel::Warning, e.what());
  } catch (...) {
    Log(LogLevel::Unhandled, ErrorMessage(error));
  }
}

bool IsLinkFailure(const std::exception_ptr& error) { return IsError<TimedOut>(error) || IsError<Offline>(error); }

}  // namespace zembrel
