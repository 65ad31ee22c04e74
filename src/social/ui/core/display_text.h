#pragma once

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

// The two largest parts that are not zero: "2d 5h", "2d 9s", "3h", "0s".
std::string ToReadableString(TimeSpan span);

// Keeps the label at `format`, with the node's value in place of {0}.
Subscription SubscribeToTmpText(const DbRef& node, Ref<Text> label, std::string format);

}  // namespace zembrel::social
