#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/image.h"
#include "engine/scene/component.h"

namespace zembrel::older {

// The board intros that open a classic game: the blocks already painted fly, grow, spin or are dealt into their
// cells. It sits on the board, whose children are the cells "x-y" with their block images first; a cell whose image
// shows no sprite is left alone. The pattern is drawn by weight from a seed of the local date and hour, so the games
// of one hour open alike.
class MainMatrixIntro : public Component {
 public:
  static void Describe(Fields<MainMatrixIntro>& f);

  struct Pattern {
    std::string name;
    int weight = 0;
  };
  // The patterns that can be drawn, in the order of their ranges.
  static const std::vector<Pattern>& Patterns();
  static constexpr int kWeightTotal = 2200;
  // The pattern whose range holds `r`, from 0 to kWeightTotal - 1.
  static const std::string& PatternFor(int r);
  // "yyyyMMddHH" of the local time, as a number.
  static int HourSeed(std::int64_t unixMillis);

  // Plays one pattern and completes once it has started every block and its own last wait has passed.
  Task<> BlockAnim();
  Task<> Play(std::string pattern);

  int FilledCount() const { return i; }

 private:
  Ref<Image> FilledBlock(int x, int y) const;
  std::vector<Ref<Image>> FilledBlocks() const;
  void SetItemPos(Vec2 offset);
  void SetItemScale();
  void MoveItemToTarget(Vec2 targetPos);
  Task<> MoveGroup(Vec2 offset, int rowStart, int rowEnd, int rowStep, bool isHorizontal, bool isRow, int waitingTime);
  Task<> ReturnBlock(Ref<Image> block, Vec3 offset);
  Task<> ZoomRotateItemOnFind(int col, int row, float totalTime, bool isRotate, bool isFlip);
  Task<> ZoomBlock(Ref<Image> block, bool isRotate, bool isFlip);
  Task<> Zoom_Single_Row(float totalTime, bool isRotate, bool isFlip);
  Task<> Zoom_Single_Outward(bool isRotate, bool isFlip, float totalTime);
  Task<> Top_AnimatePokerCards(int rowStart, int rowEnd, int rowStep, float totalTime);
  Task<> Center_AnimatePokerCards(int waitingTime);
  Task<> DealCard(Ref<Image> block, Ref<Object> cell);
  void PlayRotateSound();
  // The cells of the square rings around the centre, outward, in the order of their walk.
  std::vector<std::pair<int, int>> RingOrder() const;

  int gridSize = 8;
  int middleColumn = 4;
  int centerX = 4;
  int centerY = 4;
  int i = 0;  // Blocks counted by the last hide or displace pass.
};

}  // namespace zembrel::older
