#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/tween.h"
#include "engine/canvas/image.h"
#include "engine/scene/component.h"
#include "older/linked_list_path.h"
#include "older/mgr_animation.h"
#include "shell/animation/intro_motions.h"

namespace zembrel::older {

// The board intros that open a classic game: the blocks already painted fly, grow, spin or are dealt into their
// cells. It sits on the board, whose children are the cells "x-y" with their block images first; a cell whose image
// shows no sprite is left alone. The eleven patterns that can be drawn are the rows of the intro table, played with
// this build's timings and seed (`shell::kOlderIntro`); the others of the catalogue are this build's alone, played
// only by name.
//
// With the developer's keys on, Space reads the rule tables again and starts a new classic game.
class MainMatrixIntro : public Component {
 public:
  static void Describe(Fields<MainMatrixIntro>& f);

  struct Pattern {
    std::string name;
    int weight = 0;
  };
  // The patterns that can be drawn, in the order of their ranges.
  static const std::vector<Pattern>& Patterns();
  // Every pattern that `Play` knows, the drawn ones first.
  static const std::vector<std::string>& Catalogue();
  static constexpr int kWeightTotal = shell::kIntroWeightTotal;
  // The pattern whose range holds `r`, from 0 to kWeightTotal - 1.
  static const std::string& PatternFor(int r);
  // "yyyyMMddHH" of the local time, as a number.
  static int HourSeed(std::int64_t unixMillis);

  // Plays one pattern and completes once it has started every block and its own last wait has passed. The pattern is
  // drawn from the hour's seed, and the generator is seeded from the clock again afterwards, also when it is stopped.
  Task<> BlockAnim();
  // Ends the running pattern, with a `Cancelled` failure, and every block motion that it started; each block taken
  // out of its cell goes back in, unturned. The generator is seeded from the clock again at once, unless a daily level
  // has seeded it since the draw, so that the draws of the game that follows are not the hour's. A new game calls it
  // before it paints its board.
  void Stop();
  // Any pattern of the catalogue; an unknown name plays nothing.
  Task<> Play(std::string pattern);
  // One of the drawn patterns, each as likely, the same for the whole hour.
  std::string GetRandomFunction() const;
  int GetUniqueRandomIndex(int max) const;
  // The image's alpha breathes to 0 and back every 6 s for ever; the task ends only when its tween is stopped.
  static Task<> HeartbeatGradualChange(Ref<Image> imageComponent);
  // The blocks walk column by column along the board's column list.
  Task<> Test();
  // The blocks, hidden, gather beside the head of the path; none comes back. Nothing plays it.
  Task<> MoveAlongPath(const LinkedListPath::Node* head, int requiredTime);
  Task<> MoveAlongByCol(const LinkedListPath::Node_Singl* current, int requiredTime);
  // One block grows back in its cell, spinning twice when `isRotate`, else flipping once when `isFlip`; the zoom
  // sounds as a flip whenever `isFlip` is set. The wait after it is this block's share of `totalTime`.
  Task<> ZoomRotateItemOnFind(int col, int row, float totalTime, bool isRotate, bool isFlip);

  int FilledCount() const { return i; }
  // What the last draw chose.
  const std::string& LastPattern() const { return lastPattern; }
  // The whole seconds that the farthest block of a path walk would take, rounded half to even.
  static int PathTimeFor(int distance);
  const LinkedListPath& Paths() const { return linkedListPath; }

 protected:
  void OnUpdate() override;

 private:
  struct Entry {
    std::string_view name;
    Task<> (*play)(MainMatrixIntro& intro);
  };
  // The patterns of this build alone, each with its motion's parameters.
  static std::span<const Entry> Table();
  class Stage;
  // `logsLines`: a straight fly-in's lines are logged as they are taken.
  std::shared_ptr<shell::IntroStage> OnStage(bool logsLines = false);
  Task<> PlayRow(const shell::IntroRow& row);
  Task<> Land(Ref<Image> block, Tween way);

  // The waits of the patterns and their motions, which `Stop` ends.
  Task<> DelayMs(int milliseconds) const;
  Task<> NextFrame() const;
  Ref<Image> BlockIn(const Ref<Object>& cell) const;
  Ref<Image> FilledBlock(int x, int y) const;
  // Gives the cell that the block left.
  Ref<Object> Lift(const Ref<Image>& block);
  void SetDown(const Ref<Image>& block);
  std::vector<Ref<Image>> FilledBlocks() const;
  void SetItemPos(Vec2 offset);
  void SetItemScale();
  void SetItemPos_ByCol(Vec2 offset);
  // From `start` by `step` while the line differs from `end`.
  struct LineRange {
    int start, end, step;
  };
  // Rows or columns, each from its first cell.
  shell::CellGroups Lines(LineRange range, bool isRow) const;
  Task<> MoveGroup(Vec2 offset, LineRange lines, bool isRow, int waitingTime);
  Task<> MoveGroup_Curve(Vec2 offset, LineRange lines, bool isRow, Vec3 p1, Vec3 p2, int waitingTime);
  Task<> CurveBlockHome(Ref<Image> block, Vec3 from, Vec3 c1, Vec3 c2, Vec3 to);
  Task<> MoveSingle(Vec2 offset, int rowStart, int rowEnd, int rowStep, bool isHorizontal, bool isRow, int waitingTime);
  Task<> MoveBy(Ref<Image> block, Vec3 offset, float seconds);
  std::map<int, Mgr_Animation::Entry> FilledEntries() const;
  Mgr_Animation& Mover();
  int PerBlockMs(float totalTime) const;
  Task<> Zoom_Single_LeftFirstThenRight(int waitingTime);
  Task<> Zoom_Group_Outward(bool isRotate, bool isFlip);
  Task<> Zoom_Group_All(bool isFlip, bool isRotate);
  Task<> GrowAndShake(Ref<Image> block, bool isFlip, bool isRotate);
  Task<> FlyInFromBothSides(Vec2 offset);
  Task<> TraverseLeftSideAsync(Vec2 offset);
  Task<> TraverseRightSideAsync(Vec2 offset);
  Task<> ProcessGridAsync(int col, int row, Vec2 offset);

  int gridSize = 8;
  int middleColumn = 4;
  int centerX = 4;
  int centerY = 4;
  int i = 0;  // Blocks counted by the last hide or displace pass.
  LinkedListPath linkedListPath;
  std::string lastPattern;
  // Blocks taken out of their cells, on their way home: the patterns pass them by.
  struct LiftedBlock {
    Ref<Object> image;
    Ref<Object> cell;
  };
  std::vector<LiftedBlock> lifted;
  CancellationSource stop;
};

}  // namespace zembrel::older
