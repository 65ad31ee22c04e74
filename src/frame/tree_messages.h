#pragma once

#include <string_view>

namespace zembrel {
class Object;
}

namespace zembrel::frame {

// Calls the method of that name on every component that declares it, in the frame's order: children before their
// parent, the last child first, and each object's components in order.
void SendDown(Object& target, std::string_view message);

}  // namespace zembrel::frame
