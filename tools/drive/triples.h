#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "drive/command.h"
#include "engine/core/math.h"
#include "engine/core/random.h"

// The automatic player of the games of triples, where a tap sends an item to a bar of seven slots and three of a kind
// leave it: Droviq's pile and the city. Each game tells what its player sees; the choice and the taps are the same.
namespace zembrel::drive {

// An item that a finger on `at` would take, and the kind that would then go to the bar.
struct TripleItem {
  std::string id;
  Vec2 at{0};
};

// What the player sees of a running level.
struct TripleView {
  // The kinds in the bar, slot by slot.
  std::vector<std::string> bar;
  // The kinds that the level asks for.
  std::set<std::string> goals;
  std::vector<TripleItem> reachable;
};

struct TripleGame {
  // Whether the level takes picks now.
  std::function<bool()> isRunning;
  std::function<TripleView()> look;
  // Brings more of the field into view when nothing on screen can be reached; says whether anything moved. Empty when
  // the whole field is always in view.
  std::function<bool()> lookFurther;
  // How long a pick takes to land.
  double secondsPerPick = 0.45;
};

// The careful choice completes a pair or a single in the bar, else takes a goal, then any kind, whose reachable copies
// are most, and never the item that would fill the bar without a three. The careless one takes any kind at random.
// Null when nothing may be taken.
const TripleItem* ChooseTriple(const TripleView& view, bool carelessly, Random& random);

// The running game of triples, if any.
std::optional<TripleGame> DroviqTriples();
std::optional<TripleGame> CityTriples(headless::HeadlessHost& host);

// Whether the optional argument asks for careless play ("careless"); throws on anything else.
bool IsCareless(const Call& call, std::size_t index);

std::vector<Command> TripleCommands();

}  // namespace zembrel::drive
