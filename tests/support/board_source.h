#pragma once

#include <memory>
#include <string>

#include "engine/scene/fields.h"
#include "social/ui/leaderboards/data/leader_board_view.h"
#include "support/board_test.h"

namespace zembrel::test {

// Tests of the boards' data sources, each made by its registered class name as a board's template names it.
class BoardSourceTest : public BoardTest {
 protected:
  static std::shared_ptr<social::ILeaderBoardView> Make(const std::string& className) {
    return std::static_pointer_cast<social::ILeaderBoardView>(
        detail::RequireClass(typeid(social::ILeaderBoardView), className).make());
  }
};

}  // namespace zembrel::test
