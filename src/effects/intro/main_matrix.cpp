#include "effects/intro/main_matrix.h"

#include "effects/intro/intro_motions.h"

namespace zembrel::effects {
namespace {

using shell::IntroOrder;

CellGroups LinesOf(IntroOrder order) {
  switch (order) {
    case IntroOrder::RowsBottomToTop: return RowsBottomToTop();
    case IntroOrder::ColumnsRightToLeft: return ColumnsRightToLeft();
    case IntroOrder::RowsTopToBottom: return RowsTopToBottom();
    case IntroOrder::RingsOutward: return RingSides();
  }
  return {};
}

float OutwardSeconds(const shell::IntroBuild& pace, const shell::IntroRow& row) {
  return row.spin == shell::IntroSpin::Rotate ? pace.rotatingRingGrowSeconds : pace.ringGrowSeconds;
}

}  // namespace

Task<> PlayIntro(const shell::IntroRow& row, const IntroBlocks& blocks) {
  constexpr const shell::IntroBuild& pace = shell::kHostIntro;
  switch (row.motion) {
    case shell::IntroMotion::FlyIn: return MoveGroup(blocks, row.offset, LinesOf(row.order), pace.linePauseMs);
    case shell::IntroMotion::Grow:
      return row.order == IntroOrder::RingsOutward
                 ? Zoom_Single_Outward(blocks, OutwardSeconds(pace, row), row.spin, pace.turn)
                 : Zoom_Single_Row(blocks, pace.rowGrowSeconds, row.spin, pace.turn);
    case shell::IntroMotion::DealFromAbove:
      return Top_AnimatePokerCards(blocks, LinesOf(row.order), pace.topDealSeconds);
    case shell::IntroMotion::DealFromCentre: return Center_AnimatePokerCards(blocks, pace.centreDealWaitMs);
  }
  throw InvalidArgument(fmt::format("The intro {} has no motion", row.name));
}

ZEMBREL_COMPONENT(MainMatrix);

Task<> MainMatrix::BlockAnim() {
  co_await PlayIntro(shell::DrawIntroRow(shell::kHostIntro.seed), IntroBlocks(GetObject()));
  shell::ReseedAfterIntro(shell::kHostIntro.seed);
}

}  // namespace zembrel::effects
