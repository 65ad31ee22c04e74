#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "older/linked_list_path.h"

namespace zembrel::older {

// A block on its way across the board is taken out of its cell onto the board, as its last child, so that it draws
// above every cell and still under whatever opens over the board; it keeps where it stands. Lifting a block that is
// out of its cell already does nothing.
void LiftOutOfCell(Object& block, const Object& cell);
// Back under its cell, as its first child, where it stands.
void SetDownInCell(Object& block, const Ref<Object>& cell);
// As the debug log writes a position: "(1.00, 2.00, 0.00)".
std::string PositionText(Vec3 position);

// Tools of the board's intros: cells ordered against a visiting path, a block that hops along a path to its own
// cell, Bezier curves of any order, and staggered start times. It sits on the board, whose children are the cells
// "x-y", each with its block image first; a block without a sprite does not move.
class Mgr_Animation : public Component {
 public:
  static void Describe(Fields<Mgr_Animation>& f);

  // A cell's column, row and distance along a path.
  struct Entry {
    int x = 0;
    int y = 0;
    int d = 0;
    bool operator==(const Entry&) const = default;
  };
  // In the order to visit, each under its place in the input (path form) or its rank (column form).
  using Ordered = std::vector<std::pair<int, Entry>>;

  // Farthest along the path first; an entry off the path counts the whole rest of it, and equal distances keep the
  // input's order.
  static Ordered SortByDistanceToCurrentNode(const std::map<int, Entry>& entries, const LinkedListPath::Node* current);
  // By row from the top down, and within a row from the right; the distance takes no part in the order.
  static Ordered SortByDistanceToCurrentNode(const std::map<int, Entry>& entries,
                                             const LinkedListPath::Node_Singl* current);

  // De Casteljau's point at t, clamped to 0..1, of the curve through `points`.
  static Vec3 Bezier_n(const std::vector<Vec3>& points, float t);
  // Samples at t = 0, 1/n, 2/n ... while t, summed in single precision, stays at or below 1.
  static std::vector<Vec3> GetBeizerList_n(const std::vector<Vec3>& points, int n);
  // Walks the curve one sample a frame for `time` seconds counted in fixed steps; world positions when `isWorld`.
  static Task<> BeizerTween(Ref<Object> target, std::vector<Vec3> points, float time, std::function<void()> done,
                            bool isWorld);
  // 0, then each the sum of the distances before it times the speed.
  static std::vector<float> CalculateStartTimes(const std::vector<int>& distances, float speed);

  // After `delay` seconds the block of cell (col, row) hops from column to column of its own row along the list, a
  // tenth of a second a hop with a small bob, until it reaches its own column.
  Task<> NewDoMoveWhenFindByCol_(int col, int row, const LinkedListPath::Node_Singl* current, float delay);
  // The slower movers of the same kind, each hop its own motion.
  Task<> DoMoveWhenFind(int col, int row, const LinkedListPath::Node* current);
  Task<> DoMoveWhenFind(int col, int row, const LinkedListPath::Node_Singl* current);
  Task<> DoMoveWhenFindByCol(int col, int row, const LinkedListPath::Node_Singl* current);
  Task<> NewDoMoveWhenFindByCol(int col, int row, const LinkedListPath::Node_Singl* current);
  Task<> Test_NewDoMoveWhenFindByCol_(int col, int row, const LinkedListPath::Node_Singl* current);
  // One slow move onto its own cell.
  Task<> Test(int col, int row, const LinkedListPath::Node_Singl* current);
  // Ends every move under way, with a `Cancelled` failure, where its block stands.
  void Stop();

 private:
  enum class Hop { Small, Bob, Curve, Linear, HighHop };
  // The waits of the moves, which `Stop` ends.
  Task<> Delay(float seconds) const;
  Task<> DelayMs(int milliseconds) const;
  Task<> NextFrame() const;
  Ref<Object> Cell(int col, int row) const;
  // The block, when the cell exists and shows one.
  static Ref<Object> MovingBlock(const Ref<Object>& cell);
  static bool ShowsPicture(const Object& piece);
  Task<> HopTo(Ref<Object> block, Ref<Object> cell, Vec3 to, float amplitude, float seconds);
  Task<> HopBy(Hop hop, Ref<Object> block, Ref<Object> cell, Vec3 to);
  // What a walk writes to the debug log.
  struct WalkLog {
    bool atStart = false;  // The cell's name before the first hop.
    bool eachHop = false;  // The hop's target and node after each hop.
    bool whereTo = false;  // On arrival, where the target and the block stand.
    bool arrival = true;   // That the block has arrived.
  };
  static WalkLog LogFor(Hop hop);
  // With a `wait`, the block sets off that many seconds after the walk is started.
  Task<> WalkColumns(Hop hop, int col, int row, const LinkedListPath::Node_Singl* current,
                     std::optional<float> wait = std::nullopt);

  int gridWidth = 8;
  int gridHeight = 8;
  CancellationSource stop;
};

}  // namespace zembrel::older
