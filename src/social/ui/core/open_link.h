#pragma once

#include <string>

#include "engine/async/ref.h"

namespace zembrel {
class Object;
}

namespace zembrel::social {

// Opens the address in the player's browser. One that is empty or cannot be opened gives the toast that the page is
// not available instead; every game of the product that links to a web page goes through here. A game that covers the
// main panel stack gives the object to show the toast on.
void OpenLink(const std::string& url, Ref<Object> toastParent = {});

}  // namespace zembrel::social
