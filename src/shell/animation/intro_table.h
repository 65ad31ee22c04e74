#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/math.h"

// The board intros that open a classic game, as one table that both builds play: each row says what the blocks do,
// in which order and how far away they start. How long each step lasts, how a rotating block turns, whether a ring's
// walk closes and how the draw is seeded belong to the build that plays it (`kHostIntro`, `kOlderIntro`); both play
// the rows with the same motions (shell/animation/intro_motions.h).
namespace zembrel::shell {

enum class IntroMotion {
  FlyIn,           // all displaced by the row's offset at once, then home one line at a time
  Grow,            // all shrunk to nothing at once, then grown back in the row's order
  DealFromAbove,   // gathered above the board's centre, then dealt out like cards a row at a time
  DealFromCentre,  // gathered on the board's centre, then dealt out like cards ring by ring
};

enum class IntroOrder {
  RowsBottomToTop,     // each row from the left
  ColumnsRightToLeft,  // each column from the bottom
  RowsTopToBottom,     // each row from the left
  RingsOutward,        // the square rings around the centre, each walked clockwise from its top left
};

// How a block turns while it grows.
enum class IntroSpin { None, Flip, Rotate };

struct IntroRow {
  std::string_view name;
  int weight;  // the row owns as many of the draws as it weighs
  IntroMotion motion;
  IntroOrder order;
  Vec2 offset;  // where a fly-in starts, in world units from home
  IntroSpin spin;
};

// Rotating blocks come one at a time, like the others, after one whirl; or a whole line together: rows in silence, a
// ring's sides after a whirl whose length may set their pace.
enum class IntroTurn { BlockByBlock, LineByLine };

enum class IntroSeed {
  // The draw takes the shared generator as it stands; afterwards it is reseeded from the local clock's ticks.
  AsItStands,
  // The draw is seeded with the local date and hour, so the games of one hour open alike; afterwards the generator
  // is reseeded from the clock's milliseconds.
  LocalHour,
};

// What one build makes of the table.
struct IntroBuild {
  int linePauseMs;                // a fly-in's wait after each line that held a block
  float rowGrowSeconds;           // about how long a grow by rows takes over all of its blocks
  float ringGrowSeconds;          // the same for a grow by rings
  float rotatingRingGrowSeconds;  // the same for a rotating grow by rings; 0 where the whirl's sound sets it
  int rowGrowTailMs;              // a grow by rows' wait after its last block
  int ringGrowTailMs;             // the same for a grow by rings
  float topDealSeconds;           // about how long a deal from above takes over all of its blocks
  int centreDealWaitMs;           // before a deal from the centre starts
  int centreDealPauseMs;          // after each card of a deal from the centre
  // A ring's walk ends on the corner it began with: that block grows, or is dealt, again if it is home by then.
  bool ringsClose;
  float secondWhirlVolume;  // of the second of the two whirls; negative takes the clip's own
  IntroTurn turn;
  IntroSeed seed;
};

inline constexpr IntroBuild kHostIntro{.linePauseMs = 120,
                                       .rowGrowSeconds = 0.4f,
                                       .ringGrowSeconds = 0.4f,
                                       .rotatingRingGrowSeconds = 0,
                                       .rowGrowTailMs = 0,
                                       .ringGrowTailMs = 0,
                                       .topDealSeconds = 0.9f,
                                       .centreDealWaitMs = 500,
                                       .centreDealPauseMs = 10,
                                       .ringsClose = false,
                                       .secondWhirlVolume = -1,
                                       .turn = IntroTurn::LineByLine,
                                       .seed = IntroSeed::AsItStands};

inline constexpr IntroBuild kOlderIntro{.linePauseMs = 80,
                                        .rowGrowSeconds = 0.4f,
                                        .ringGrowSeconds = 1.0f,
                                        .rotatingRingGrowSeconds = 0.4f,
                                        .rowGrowTailMs = 250,
                                        .ringGrowTailMs = 200,
                                        .topDealSeconds = 1.2f,
                                        .centreDealWaitMs = 500,
                                        .centreDealPauseMs = 50,
                                        .ringsClose = true,
                                        .secondWhirlVolume = 1.8f,
                                        .turn = IntroTurn::BlockByBlock,
                                        .seed = IntroSeed::LocalHour};

// The eleven rows, in the order of their ranges of draws.
std::span<const IntroRow> IntroRows();
inline constexpr int kIntroWeightTotal = 2200;

// The row whose range holds `draw`, from 0 to kIntroWeightTotal - 1; throws `InvalidArgument` past the end.
const IntroRow& IntroRowForDraw(int draw);
// Nothing when no row has that name.
const IntroRow* FindIntroRow(std::string_view name);

// "yyyyMMddHH" of the local time, as a number; past an int, from the year 2148, its low 32 bits.
int IntroHourSeed(std::int64_t unixMillis);

// Seeds the shared generator as `seed` says and draws a row.
const IntroRow& DrawIntroRow(IntroSeed seed);
// Seeds the shared generator from the clock, as `seed` says, once the intro has played.
void ReseedAfterIntro(IntroSeed seed);

}  // namespace zembrel::shell
