/*
 * Holds the table of board intros and turns a random number into one of its rows. A draw walks the
 * weights in table order and takes the first row whose running sum passes it. DrawIntroRow may
 * seed the shared generator with the local hour before it draws, so ReseedAfterIntro has to follow
 * with the same seed mode, or the numbers after the intro would repeat for everyone who starts in
 * that hour.
 */
#include "shell/animation/intro_table.h"

#include <fmt/format.h>

#include "engine/async/scheduler.h"
#include "engine/core/date_time.h"
#include "engine/core/errors.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"

namespace zembrel::shell {
namespace {

using enum IntroMotion;
using enum IntroOrder;

constexpr Vec2 kFromLeft = {-20, 0};
constexpr Vec2 kFromTop = {0, 30};
constexpr Vec2 kInPlace = {0, 0};

// Order and weight together decide which draws a row owns, so moving a row also changes which
// intro an hour's seed opens with.
constexpr IntroRow kRows[] = {
    {"Row_BottomToTop_FlyInFromLeft", 100, FlyIn, RowsBottomToTop, kFromLeft, IntroSpin::None},
    {"Col_RightToLeft_FlyInFromLeft", 100, FlyIn, ColumnsRightToLeft, kFromLeft, IntroSpin::None},
    {"Row_BottomToTop_FlyInFromTop", 100, FlyIn, RowsBottomToTop, kFromTop, IntroSpin::None},
    {"Block_InToOut_Emerge", 100, Grow, RingsOutward, kInPlace, IntroSpin::None},
    {"Block_InToOut_Flip", 100, Grow, RingsOutward, kInPlace, IntroSpin::Flip},
    {"Block_InToOut_Rotate", 100, Grow, RingsOutward, kInPlace, IntroSpin::Rotate},
    {"Block_LeftToRightTopToBottom_Emerge", 400, Grow, RowsTopToBottom, kInPlace, IntroSpin::None},
    {"Block_LeftToRightTopToBottom_Flip", 400, Grow, RowsTopToBottom, kInPlace, IntroSpin::Flip},
    {"Block_LeftToRightTopToBottom_Rotate", 400, Grow, RowsTopToBottom, kInPlace, IntroSpin::Rotate},
    {"Block_LeftToRightTopToBottom_DealingCardFromTop", 200, DealFromAbove, RowsTopToBottom, kInPlace, IntroSpin::None},
    {"Block_InToOut_DealingCardFromCenter", 200, DealFromCentre, RingsOutward, kInPlace, IntroSpin::None},
};

constexpr int TotalWeight() {
  int total = 0;
  for (const IntroRow& row : kRows) total += row.weight;
  return total;
}
// The draw is bounded by kIntroWeightTotal: too high a total would let a draw run past the last
// row and throw, too low a one would cut the last rows short.
static_assert(TotalWeight() == kIntroWeightTotal);

}  // namespace

std::span<const IntroRow> IntroRows() { return kRows; }

// The first row owns 0 to 99 and the second 100 to 199; the six rows of 100 end at 599, so 600
// falls to the first row of 400. A negative draw also gives the first row.
const IntroRow& IntroRowForDraw(int draw) {
  int sum = 0;
  for (const IntroRow& row : kRows) {
    sum += row.weight;
    if (draw < sum) return row;
  }
  throw InvalidArgument(fmt::format("No intro has the draw {}; the weights add up to {}", draw, sum));
}

const IntroRow* FindIntroRow(std::string_view name) {
  for (const IntroRow& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

int IntroHourSeed(std::int64_t unixMillis) {
  const DateTime local = DateTime::FromUnixMillis(unixMillis).ToLocalTime();
  // 14:00 on 5 March 2024 becomes 2024030514. The LL makes the sum 64 bits wide from its first
  // product on.
  const std::int64_t digits = ((local.Year() * 100LL + local.Month()) * 100 + local.Day()) * 100 + local.Hour();
  // From the year 2148 the digits pass an int; their low 32 bits still tell one hour from the next.
  return static_cast<std::int32_t>(digits);
}

const IntroRow& DrawIntroRow(IntroSeed seed) {
  Random& random = Shared<Random>();
  if (seed == IntroSeed::LocalHour) random.Seed(IntroHourSeed(DateTime::Utc(Time::Now()).UnixMillis()));
  return IntroRowForDraw(random.Range(0, kIntroWeightTotal));
}

void ReseedAfterIntro(IntroSeed seed) {
  if (seed == IntroSeed::LocalHour) {
    Shared<Random>().Seed(static_cast<std::int32_t>(DateTime::Utc(Time::Now()).UnixMillis() * 10'000));
    return;
  }
  // The low 32 bits of the local time's ticks since the year 1.
  const DateTime now = DateTime::Local(Time::Now());
  Shared<Random>().Seed(static_cast<std::int32_t>((now - DateTime::MinValue() + now.UtcOffset()).Ticks()));
}

}  // namespace zembrel::shell
