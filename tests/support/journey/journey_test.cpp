/*
 * Starts the scene through the driver; a saved game is written before that, and a restart renews
 * the world first.
 */
#include "support/journey/journey_test.h"

namespace zembrel::test {

void JourneyTest::Start(const std::string& firstPanel) {
  drive::StartScene(GetHost());
  if (!firstPanel.empty()) {
    Until(firstPanel);
  }
}

void JourneyTest::StartAtHome() {
  Shared<DataFolder>().Write(kSaveFile, kPastTheTutorial);
  Start("HomePanel");
}

void JourneyTest::Restart(const std::string& firstPanel) {
  RestartWorld();
  Start(firstPanel);
}

}  // namespace zembrel::test
