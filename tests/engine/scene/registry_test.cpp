/*
 * Checks the run's registry of instances: what `Provide` and `Shared` put in, what `Provided` and
 * `FindShared` give back, and for how long. `IScore` is provided by a component, which ends with
 * its object, and by `FixedScore`, which the registry shares. `Noting` records from its destructor
 * what can still be found while the world is torn down.
 */
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/shared.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Registry = WorldTest;

class IScore {
 public:
  virtual ~IScore() = default;
  virtual int Score() const = 0;
};

class ScoreBoard final : public Component, public IScore {
 public:
  int Score() const override { return 7; }
};

struct FixedScore final : IScore {
  explicit FixedScore(int score) : score(score) {}
  int Score() const override { return score; }
  int score;
};

TEST_F(Registry, AComponentIsFoundByTheTypeItWasProvidedAsForAsLongAsItLives) {
  const Ref<ScoreBoard> board = Object::Create("Board")->Add<ScoreBoard>();
  Provide<IScore>(board);
  EXPECT_EQ(Provided<IScore>().Score(), 7);
  EXPECT_EQ(FindShared<ScoreBoard>(), nullptr) << "keys are exact: the class is not its interface";
  board->GetObject().DestroyNow();
  EXPECT_EQ(FindShared<IScore>(), nullptr);
  // Unlike `FindShared`, which gives null, `Provided` throws, and the message must name the type
  // that was asked for.
  try {
    Provided<IScore>();
    ADD_FAILURE() << "a required lookup of a destroyed component went through";
  } catch (const InvalidOperation& error) {
    EXPECT_THAT(error.what(), HasSubstr("IScore"));
  }
}

TEST_F(Registry, AFakeReplacesTheRunsInstanceAndTheReplacedOneStaysGoodUntilTheRunEnds) {
  const IScore& real = Provide<IScore>(std::make_shared<FixedScore>(1));
  const auto fake = std::make_shared<FixedScore>(2);
  Provide<IScore>(fake);
  EXPECT_EQ(&Provided<IScore>(), fake.get());
  EXPECT_EQ(real.Score(), 1) << "a reference taken before the fake came in still works";
  Provide<IScore>(Object::Create("Board")->Add<ScoreBoard>());
  EXPECT_EQ(Provided<IScore>().Score(), 7) << "a component replaces an owned instance as well";
}

// Each destructor notes which of the others it still finds.
std::vector<std::string>* notes = nullptr;

template <int N>
struct Noting {
  // Uses `FindShared`, which only looks; `Shared` would make a missing instance in the middle of
  // the release.
  ~Noting() {
    notes->push_back(std::to_string(N) + (FindShared<Noting<1>>() ? " finds 1" : " misses 1") +
                     (FindShared<Noting<2>>() ? ", finds 2" : ", misses 2"));
  }
};

TEST_F(Registry, WhatARunMadeIsReleasedLastFirstAndEachDestructorFindsWhatWasMadeBeforeIt) {
  // Lives outside the world, since the destructors write to it during the reset.
  std::vector<std::string> heard;
  notes = &heard;
  Shared<Noting<1>>();
  Provide(std::make_shared<Noting<2>>());
  world.reset();
  notes = nullptr;
  // Number 2 was made last and goes first, when it no longer finds itself but still finds 1.
  EXPECT_THAT(heard, ElementsAre("2 finds 1, misses 2", "1 misses 1, misses 2"));
}

}  // namespace
}  // namespace zembrel
