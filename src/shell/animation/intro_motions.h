#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/async/tween.h"
#include "engine/scene/scene.h"
#include "puzzle/rules/cell.h"
#include "shell/animation/intro_cells.h"
#include "shell/animation/intro_table.h"

// The motions that play the intro table's rows, for both builds. Each takes the blocks away at once and brings them
// back in its own order. It completes when the last one has set off and its own waits are over; all are home less
// than half a second later.
namespace zembrel::shell {

struct IntroSound {
  std::string_view clip;
  float volume = -1;    // negative takes the clip's own
  bool spaced = false;  // not started again while a copy started less than 0.1 s ago
};

// The board that an intro plays on, as its build keeps it: which blocks it has, how a block leaves its cell and how it
// goes back in, what stops the motions and how a sound plays. Positions are in world units.
class IntroStage {
 public:
  virtual ~IntroStage() = default;

  // The object whose children are the cells, on the canvas that the blocks are seen on.
  virtual const Object& Board() const = 0;
  // The painted block in that cell, unless it is out of it; none for a cell off the board.
  virtual Ref<Object> BlockAt(puzzle::Cell cell) const = 0;
  // Every such block.
  virtual std::vector<Ref<Object>> Blocks() const = 0;
  // None when the board lacks that cell.
  virtual std::optional<Vec3> CellPosition(puzzle::Cell cell) const = 0;
  // A block's scale in its cell.
  virtual Vec3 RestScale(puzzle::Cell cell) const = 0;
  // Takes the block out of its cell onto the board, where it stands, so that it draws above the other cells.
  virtual void Lift(puzzle::Cell cell, const Ref<Object>& block) = 0;
  // Puts it back into its cell once `way` has ended.
  virtual void Land(puzzle::Cell cell, const Ref<Object>& block, const Tween& way) = 0;
  // Ends the motions' waits when cancelled.
  virtual CancellationToken Stopping() const = 0;
  virtual void Play(const IntroSound& sound) const = 0;
  // A fly-in has taken `line`, and waited after it unless it held no block (`empty`).
  virtual void LineFlown(const puzzle::CellList& /*line*/, bool /*empty*/) const {}
};

// Plays one row of the table as `build` says.
Task<> PlayIntroRow(const IntroRow& row, const IntroBuild& build, std::shared_ptr<IntroStage> stage);

// Draws a row as `seed` says and awaits what `play` makes of it. The shared generator is reseeded from the clock
// afterwards, also when the play fails or is stopped half way, so that the numbers the draw came from (the hour's, or
// those a seeded level left) deal no game after it; but not once another intro has drawn from them since, nor once a
// level has seeded it since (a daily level, whose deals follow its own seed).
Task<> DrawAndPlayIntro(IntroSeed seed, std::function<Task<>(const IntroRow&)> play);
// Seeds the shared generator from the clock at once, where an intro still holds it to the numbers that it drew from,
// for a stop that reaches the intro only later: the draws that follow are then not those numbers. That intro's end
// leaves the generator alone.
void ReleaseIntroDraw(IntroSeed seed);

// What the rows are made of, for the patterns of a build's own.

// Starts a block that has left its cell on its way home by `way`.
using IntroFlight = std::function<void(IntroStage& stage, puzzle::Cell cell, const Ref<Object>& block, Vec3 way)>;
// Displaces the blocks by `offset`, and flies them back one line at a time, each a little too far and back unless
// `flight` says otherwise. An empty line takes no time. A way from the side is as long beyond the screen's edge as on
// the reference screen: a screen wider than the interface adds the margin at its sides to it, and the blocks still
// waiting follow a window that turns to another shape meanwhile.
Task<> FlyIn(std::shared_ptr<IntroStage> stage, Vec2 offset, CellGroups lines, int pauseMs, IntroFlight flight = {});
// Grows the block in that cell, a little too far and back, and waits `pauseMs`; a cell without one takes no time.
Task<> GrowOne(std::shared_ptr<IntroStage> stage, puzzle::Cell cell, IntroSpin spin, int pauseMs);

}  // namespace zembrel::shell
