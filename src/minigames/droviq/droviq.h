#pragma once

#include "engine/scene/names.h"

// The triple-tile game: items are picked out of a 3D pile into a bar of seven slots, where three equal neighbours
// clear. Its code is compiled in; its art, models, levels, sounds and texts come in the bundle "droviq".
namespace zembrel::minigames::droviq {

ZEMBREL_NAME_SCOPE("droviq");

inline constexpr std::string_view kBundle = "droviq";

}  // namespace zembrel::minigames::droviq
