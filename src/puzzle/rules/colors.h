#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

namespace zembrel {
class Random;
}

// The random choices of colour.
namespace zembrel::puzzle {

struct AllClearColors {
  std::string background;
  std::string glyph;  // One of the game's tray colours, and never the background's.
};

// One of `colors`, or when none are given any gem type or any plain colour.
std::string GetRandomBlockType(Random& random, bool forGem, std::span<const std::string> colors = {});

// The colours in which one classic game deals its pieces: all seven, or one, two or three of them.
std::vector<std::string> GetUseColorString(Random& random);

AllClearColors GetColors(Random& random, std::span<const std::string> trayColors);

// A permutation of the plain colours, or of the gem colours without their prefix. Leaves `random` seeded.
std::map<std::string, std::string> GetRandomBlockTypeDict(Random& random, bool isGem, int seed);

}  // namespace zembrel::puzzle
