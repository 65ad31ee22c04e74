#pragma once

#include <string>
#include <string_view>

namespace zembrel::services {

// The text as a label must be given it: Arabic letters joined, and each line in display order. Markup tags stay around
// what they enclose. A text with no right-to-left character comes back unchanged.
// Apply it once, last: after formatting, and never to a text that is stored or compared.
std::string ToRTLString(std::string_view text);

// For a `text` that is `sentence` with its blanks filled in. It reads in the sentence's direction, so an Arabic name
// does not turn a German question around.
std::string ToRTLString(std::string_view text, std::string_view sentence);

}  // namespace zembrel::services
