#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/object.h"

// The running world as a player sees it.
//
// A path is the names from a root down, joined by "/". Active siblings of one name are told apart as "Row[0]",
// "Row[1]". Wherever a path is asked for, any tail of it will do that fits only one object.
namespace zembrel::headless {

struct Sighting {
  Ref<Object> object;
  std::string path;
};

// The objects that draw something on the screen or take input there, with their ancestors, in the order of the tree.
// Being covered by another does not count as hidden.
std::vector<Sighting> VisibleObjects();

// The active objects with that tail. Of several, only the visible ones if there are any, and of those the tappable.
std::vector<Sighting> Matches(const std::string& tail);
// Throws `KeyNotFound` unless there is exactly one match.
Ref<Object> FindOnScreen(const std::string& tail);

// What the object's own label shows; empty if it has none.
std::string OwnText(const Object& object);

// Where a finger would go for it: its middle, or a part of it that takes the press if the middle does not.
Vec2 TapPoint(const Object& object);
// Whether a press there reaches this very object, and it is enabled.
bool IsTappable(const Object& object);

// Draws the screen into a PNG file that many pixels wide.
void SaveScreenshot(const std::filesystem::path& file, int width = 540);

}  // namespace zembrel::headless
