#pragma once

#include <memory>
#include <utility>

#include "engine/scene/fields.h"
#include "social/ui/leaderboards/data/leader_board_view.h"

namespace zembrel::social {

enum class Ranked { Players, Clans };
enum class BoardScope { World, Country, Local, Month };

// The board on which the own row's value is followed.
enum class OwnValue {
  SameBoard,      // of the player's region
  WorldBoard,     // it holds the same value as every other copy of the row
  BoardOfTheClan  // of the region of the player's clan
};

struct BoardKind {
  const char* className;
  Ranked ranked;
  BoardScope scope;
  const char* orderBy;
  OwnValue ownValue = OwnValue::SameBoard;
  bool logsPreload = true;
};

// The source of any all-time or monthly board. Each object reads its board once a run, and again only after a failure
// or a reset. Its later calls get the list that any object of its class has read last.
class LeaderboardViewer : public ILeaderBoardView, public std::enable_shared_from_this<LeaderboardViewer> {
 public:
  explicit LeaderboardViewer(const BoardKind& kind) : kind(kind) {}

  std::string OrderBy() const override { return kind.orderBy; }
  Task<> Preload() override;
  Task<DataCacheList> GetLeaderboardDataAsync() override;
  Task<std::optional<DbRef>> GetHighlightOrderByReference() override;
  Task<std::pair<DataCachePtr, bool>> IdToLeaderboardItem(std::string id, int orderByValue) override;
  Task<std::string> GetHighlightIdAsync() override;
  Task<int> GetLastIndex() override { return FromResult(-1); }
  void Reset() override;

 private:
  Task<DataCacheList> LoadAsync();
  // Of the month's node when it is given, else of the board of all time.
  Task<DataCacheList> ReadBoardAsync(std::optional<DbRef> month);

  const BoardKind kind;
  std::optional<Task<DataCacheList>> load;
};

// Gives templates one class for each row of a table of boards.
template <const auto& Table>
class ViewerClasses {
 public:
  ViewerClasses() { Register(std::make_index_sequence<std::size(Table)>()); }

 private:
  template <size_t Row>
  struct Viewer : LeaderboardViewer {
    Viewer() : LeaderboardViewer(Table[Row]) {}
  };

  template <size_t... Rows>
  static void Register(std::index_sequence<Rows...>) {
    (zembrel::detail::Register<ILeaderBoardView, Viewer<Rows>>(Table[Rows].className), ...);
  }
};

}  // namespace zembrel::social
