#pragma once

#include <memory>
#include <string>

#include "engine/scene/fields.h"
#include "social/ui/leaderboards/data/leader_board_view.h"

namespace zembrel::test {

// A board's data source, made by its registered class name as a board's template names it.
inline std::shared_ptr<social::ILeaderBoardView> MakeBoardSource(const std::string& className) {
  return std::static_pointer_cast<social::ILeaderBoardView>(
      detail::RequireClass(typeid(social::ILeaderBoardView), className).make());
}

}  // namespace zembrel::test
