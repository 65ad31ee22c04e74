#pragma once

#include <cstdint>
#include <string_view>

namespace zembrel::frame {

// The next id of the named counter: 1, 2, 3 and so on, never handed out twice while the program runs. Safe on any
// thread. Each counter name has its own sequence.
std::int64_t GetGlobalId(std::string_view counter);

}  // namespace zembrel::frame
