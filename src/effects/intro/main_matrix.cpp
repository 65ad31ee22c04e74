#include "effects/intro/main_matrix.h"

#include "effects/intro/intro_motions.h"
#include "engine/core/date_time.h"
#include "engine/core/random.h"

namespace zembrel::effects {
namespace {

constexpr Vec2 kFromLeft = {-20, 0};
constexpr Vec2 kFromTop = {0, 30};
constexpr int kLinePauseMs = 120;
constexpr float kZoomSeconds = 0.4f;
constexpr float kTopDealSeconds = 0.9f;
constexpr int kBeforeCenterDealMs = 500;

template <Spin spin>
Task<> ZoomOutward(const IntroBlocks& blocks) {
  return Zoom_Single_Outward(blocks, kZoomSeconds, spin);
}

template <Spin spin>
Task<> ZoomByRows(const IntroBlocks& blocks) {
  return Zoom_Single_Row(blocks, kZoomSeconds, spin);
}

constexpr IntroPattern kPatterns[] = {
    {"Row_BottomToTop_FlyInFromLeft", 100,
     [](const IntroBlocks& blocks) { return MoveGroup(blocks, kFromLeft, RowsBottomToTop(), kLinePauseMs); }},
    {"Col_RightToLeft_FlyInFromLeft", 100,
     [](const IntroBlocks& blocks) { return MoveGroup(blocks, kFromLeft, ColumnsRightToLeft(), kLinePauseMs); }},
    {"Row_BottomToTop_FlyInFromTop", 100,
     [](const IntroBlocks& blocks) { return MoveGroup(blocks, kFromTop, RowsBottomToTop(), kLinePauseMs); }},
    {"Block_InToOut_Emerge", 100, ZoomOutward<Spin::None>},
    {"Block_InToOut_Flip", 100, ZoomOutward<Spin::Flip>},
    {"Block_InToOut_Rotate", 100, ZoomOutward<Spin::Rotate>},
    {"Block_LeftToRightTopToBottom_Emerge", 400, ZoomByRows<Spin::None>},
    {"Block_LeftToRightTopToBottom_Flip", 400, ZoomByRows<Spin::Flip>},
    {"Block_LeftToRightTopToBottom_Rotate", 400, ZoomByRows<Spin::Rotate>},
    {"Block_LeftToRightTopToBottom_DealingCardFromTop", 200,
     [](const IntroBlocks& blocks) { return Top_AnimatePokerCards(blocks, RowsTopToBottom(), kTopDealSeconds); }},
    {"Block_InToOut_DealingCardFromCenter", 200,
     [](const IntroBlocks& blocks) { return Center_AnimatePokerCards(blocks, kBeforeCenterDealMs); }},
};

constexpr int TotalWeight() {
  int total = 0;
  for (const IntroPattern& pattern : kPatterns) total += pattern.weight;
  return total;
}

// The low 32 bits of the local time's ticks since the year 1.
std::int32_t SeedFromClock() {
  const DateTime now = DateTime::Local(Time::Now());
  return static_cast<std::int32_t>((now - DateTime::MinValue() + now.UtcOffset()).Ticks());
}

}  // namespace

std::span<const IntroPattern> IntroPatterns() { return kPatterns; }

const IntroPattern& IntroPatternForDraw(int draw) {
  int sum = 0;
  for (const IntroPattern& pattern : kPatterns) {
    sum += pattern.weight;
    if (draw < sum) return pattern;
  }
  throw InvalidArgument(fmt::format("No intro has the draw {}; the weights add up to {}", draw, sum));
}

ZEMBREL_COMPONENT(MainMatrix);

Task<> MainMatrix::BlockAnim() {
  const IntroPattern& pattern = IntroPatternForDraw(Shared<Random>().Range(0, TotalWeight()));
  co_await pattern.play(IntroBlocks(GetObject()));
  Shared<Random>().Seed(SeedFromClock());
}

}  // namespace zembrel::effects
