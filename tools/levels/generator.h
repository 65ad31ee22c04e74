#pragma once

#include <cstdint>

#include "levels/level.h"

namespace zembrel::levels {

// Lays out level `number` (from 1) of a city: roads and lawns, buildings along the roads, gardens, street furniture,
// parked cars and people walking diamond-shaped rounds. Goals and board items come in threes; from level 6 on, some
// levels hold a stand whose items are taken in a fixed order. The same seed and number give the same level.
Level GenerateLevel(int number, std::int64_t seed);

}  // namespace zembrel::levels
