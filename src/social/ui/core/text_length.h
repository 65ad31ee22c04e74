#pragma once

#include <string>

#include "engine/async/wait.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"

namespace zembrel::social {

// The text of `messageKey` with the two limits, if a typed text is too short or too long; otherwise "". Lengths count
// UTF-16 units.
inline Task<std::string> FindLengthFault(std::string text, Task<int> least, Task<int> most, std::string messageKey) {
  co_await WhenAll(least, most);
  const int length = static_cast<int>(Utf16Length(text));
  const bool fits = length >= least.Result() && length <= most.Result();
  co_return fits ? "" : services::Tr(messageKey, least.Result(), most.Result());
}

}  // namespace zembrel::social
