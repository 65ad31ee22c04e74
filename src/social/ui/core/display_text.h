#pragma once

#include <cstdint>
#include <string>

#include "engine/async/ref.h"
#include "services/text/right_to_left.h"
#include "social/backend/values.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

// Names, descriptions and chat texts pass through this before they are shown.
using services::ToRTLString;

// The two largest parts that are not zero: "2d 5h", "2d 9s", "3h", "0s". The units are the language's, and the text
// is in logical order.
std::string ToReadableString(TimeSpan span);

// "05:07:09". Whole days are left out.
std::string ToClockString(TimeSpan span);

// The level that a player sees for a stored one, which counts from 0 and may be any number that a peer has written.
inline std::int64_t LevelNumber(int storedLevel) { return std::int64_t{storedLevel} + 1; }

// Writes the count into the label of a badge (its parent), which is shown only above 0. The label may be unset.
void ShowBadgeCount(const Ref<Text>& label, int count);

// Keeps the label at `format`, with the node's value in place of {0}.
Subscription SubscribeToTmpText(const DbRef& node, Ref<Text> label, std::string format);

}  // namespace zembrel::social
