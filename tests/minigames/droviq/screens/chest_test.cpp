/*
 * Checks how a chest type number becomes a skin and a kind, and how a shown chest behaves over
 * time. The fixture builds a chest and starts it with its type; the tests then advance the time
 * and read the sounds, animation and slots. Taking the sounds also empties their record, so each
 * check hears only what came since the last one.
 */
#include "engine/sprites/skeleton_graphic.h"
#include "minigames/droviq/screens/chest_display.h"
#include "screens_fixture.h"

namespace zembrel::minigames::droviq {
namespace {

using testing::ElementsAre;

class Chest : public test::DroviqScreens {
 protected:
  Ref<ChestSkeletalController> Show(int type) {
    const Ref<Object> object = Instantiate("DqChest", game->FindDeep("GamePlayCanvas"), "droviq");
    const Ref<ChestSkeletalController> chest = object->Get<ChestSkeletalController>();
    // Drops sounds made before Init, so the next take starts with the chest's entrance.
    TakeSounds();
    chest->Init(type);
    return chest;
  }
};

// Kind 0 alone does not mark an unknown type, since type 0 has it too; only the empty skin does.
TEST(ChestTypes, NameASkinAndAKindAndAnUnknownTypeNamesNone) {
  const struct {
    int type;
    std::string skin;
    int kind;
  } cases[] = {{0, "BlueStripe", 0},
               {8, "", 0},
               {9, "HalfOpenChest", 1},
               {10, "Chest_BlueGoldenShield", 2},
               {53, "Chest_Dragon", 3},
               {54, "", 0},
               {-1, "", 0},
               {29, "Chest_GoldenSword", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChestTypeConverter::Convert(c.type).skin, c.skin) << c.type;
    EXPECT_EQ(ChestTypeConverter::Convert(c.type).kind, c.kind) << c.type;
  }
}

TEST_F(Chest, AFullOpenChestHopsEverySecondAfterLandingUntilItOpens) {
  const auto chest = Show(10);
  Wait(0.6);
  EXPECT_THAT(TakeSounds(), ElementsAre("whoosh_chest_throw", "chest_landing"));
  // Ends at 3.65 s, after the third hop and before a fourth.
  Wait(3.05);
  EXPECT_THAT(TakeSounds(), ElementsAre("chest_jump", "chest_jump", "chest_jump"));
  EXPECT_TRUE(chest->IsJumpingLoop());

  const SkeletonPlayer& graphic = chest->GetObject().FindDeep("FullOpen")->Get<SkeletonGraphic>()->Player();
  const auto shows = [&](std::string_view slot) {
    return graphic.Pose().Slots()[graphic.Data().FindSlot(slot)].attachment != nullptr;
  };
  EXPECT_TRUE(shows("halo"));
  EXPECT_FALSE(shows("light"));
  Await(chest->Open());
  EXPECT_FALSE(shows("halo")) << "the halo goes as the lid opens";
  EXPECT_TRUE(shows("light"));
  EXPECT_THAT(TakeSounds(), ElementsAre("chest_open"));
  // At one hop a second, a loop still running would be heard within these 2 s.
  Wait(2);
  EXPECT_THAT(TakeSounds(), ElementsAre());
}

TEST_F(Chest, OtherChestsNeverHopAndStandingDuringTheEntranceKeepsAChestStill) {
  for (const int type : {9, 53}) {
    const auto chest = Show(type);
    Wait(2.5);
    EXPECT_FALSE(chest->IsJumpingLoop()) << type;
  }
  const auto dragon = Show(53);
  EXPECT_TRUE(dragon->GetObject().FindDeep("Dragon")->IsActive());
  dragon->Stand();
  EXPECT_EQ(dragon->GetObject().FindDeep("Dragon")->Get<SkeletonGraphic>()->Player().CurrentAnimation(0), "landing");

  const auto early = Show(10);
  // Still in the entrance, before the first hop could start the loop.
  Wait(0.3);
  early->Stand();
  Wait(3);
  EXPECT_FALSE(early->IsJumpingLoop());
  EXPECT_THAT(TakeSounds(), testing::Not(testing::Contains("chest_jump")));
  Shot("chest");
}

}  // namespace
}  // namespace zembrel::minigames::droviq
