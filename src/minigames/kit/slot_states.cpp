/*
 * Names a slot's state by using its enum value as an index.
 */
#include "minigames/kit/slot_states.h"

#include <array>

namespace zembrel::minigames {

std::string_view StateName(E_ContainerState state) {
  constexpr std::array<std::string_view, 6> kNames = {"Vacant", "Occupied",        "GetItem",
                                                      "Match",  "GetItemFromNext", "GetItemFromPrevious"};
  // A negative value becomes a huge index here, so it also reads as "Unknown".
  const auto index = static_cast<std::size_t>(state);
  return index < kNames.size() ? kNames[index] : "Unknown";
}

}  // namespace zembrel::minigames
