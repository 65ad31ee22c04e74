/*
 * Puts small components on objects built from XML and reads what they do to colour, scale, sprite,
 * position, drawing order, sound or activity. The timed ones are checked by waiting, with a margin
 * around the moments where something changes, since time advances in frames. Those that act on a
 * refresh are driven by RefreshOnNextUse followed by TryRefresh, which makes them act at a moment
 * the test picks. Show builds under a shared canvas and runs one frame, so a component has started
 * before the test looks at it.
 */
#include "frame/small_components.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "frame/audio_system.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/res_loader.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

class FrameSmallComponents : public test::EngineTest {
 protected:
  Ref<Object> Show(const std::string& xml) {
    const Ref<Object> shown = Build(xml, screen->GetObject());
    Frames();
    return shown;
  }

  Ref<Canvas> screen = Canvas::Create();
};

TEST_F(FrameSmallComponents, ABlinkHidesItsLabelWithItsImageAndShowsBothWhenSwitchedOffMidBlink) {
  const Ref<Object> badge = Show(R"(<Image name="Badge" color="#ff0000 0.8"><frame.TimeBlink interval="0.2"/>
    <Text name="Label" text="New" color="#ffffff"/></Image>)");
  const Ref<Image> image = badge->Get<Image>();
  const Ref<Text> label = badge->GetInChildren<Text>();
  const auto alphas = [&] { return std::pair(image->GetColor().a, label->GetColor().a); };
  // With an interval of 0.2, 0.3 s falls in the second interval, the hidden one.
  Wait(0.3);
  EXPECT_EQ(alphas(), std::pair(0.0f, 0.0f));

  // Switching off in the hidden phase must give back both colours at once, each with its own
  // alpha: 0.8 for the image and 1 for the label. Otherwise the badge would stay invisible for
  // whoever uses it next.
  badge->SetActive(false);
  EXPECT_EQ(image->GetColor(), Color::FromRgb(0xff0000).WithAlpha(0.8f));
  EXPECT_EQ(label->GetColor(), Color::White());
  Wait(0.4);
  EXPECT_EQ(alphas(), std::pair(0.8f, 1.0f));

  // The blink starts over with a shown interval, so 0.3 s later it is hidden and at 0.5 s, in the
  // third interval, shown again.
  badge->SetActive(true);
  Wait(0.3);
  EXPECT_EQ(alphas(), std::pair(0.0f, 0.0f));
  Wait(0.2);
  EXPECT_EQ(alphas(), std::pair(0.8f, 1.0f));
}

TEST_F(FrameSmallComponents, AnEntranceShownAgainWhileItRunsGoesOnAndStartsNothingOfTheFramesNamedTasks) {
  const Ref<Object> toast = Show(R"(<Image name="Toast"><frame.UiAnimExpandOnce startRatio="0.5" duration="0.1"/>
    <frame.UiAnimColor duration="0.1"/></Image>)");
  Wait(0.05);
  toast->SetActive(false);
  toast->SetActive(true);
  // The growth starts at 0.5 and is about half done when the toast is switched off and on. A scale
  // still above 0.6 right after that shows it was not sent back to its start.
  EXPECT_GT(toast->LocalScale().x, 0.6f);
  Wait(0.3);
  EXPECT_NEAR(toast->LocalScale().x, 1, 1e-4);
  // Neither entrance may bring MyAsync into being, so their animations cannot collide with tasks
  // kept there by name.
  EXPECT_FALSE(MyAsync::Exists());
}

TEST_F(FrameSmallComponents, ABlinkAlternatesEveryInterval) {
  const Ref<Object> badge = Show(R"(<Image name="Badge" color="#ff0000"><frame.TimeBlink interval="0.2"/></Image>)");
  const Ref<Image> image = badge->Get<Image>();
  // Shifts the samples to the middle of the intervals: they fall at 0.1, 0.3, 0.5 and 0.7 s, well
  // away from the switches at multiples of 0.2.
  Wait(0.1);
  std::vector<float> alphas;
  for (int i = 0; i < 4; ++i) {
    alphas.push_back(image->GetColor().a);
    Wait(0.2);
  }
  EXPECT_EQ(alphas, (std::vector<float>{1, 0, 1, 0}));
  badge->Get<TimeBlink>()->TryDispose();
  const float stopped = image->GetColor().a;
  Wait(0.5);
  EXPECT_EQ(image->GetColor().a, stopped);
}

TEST_F(FrameSmallComponents, AnEntranceFadesAndGrowsEachTimeItIsShown) {
  const Ref<Object> card = Show(R"(<Image name="Card" color="#80c0ff" scale="2">
    <frame.UiAnimColor duration="0.2"/> <frame.UiAnimExpandOnce startRatio="0.5" duration="0.1"/></Image>)");
  Wait(0.4);
  EXPECT_NEAR(card->Get<Image>()->GetColor().a, 1, 1e-4);
  EXPECT_NEAR(card->LocalScale().x, 2, 1e-4);

  card->SetActive(false);
  card->SetActive(true);
  // Unlike an entrance interrupted midway, a finished one begins again when shown. The start is
  // startRatio times the object's own scale, 0.5 * 2 = 1, and it is already set before a frame
  // runs.
  EXPECT_NEAR(card->LocalScale().x, 1, 1e-4);
  Wait(0.06);
  EXPECT_LT(card->Get<Image>()->GetColor().a, 0.9f);
  Wait(0.4);
  EXPECT_NEAR(card->LocalScale().x, 2, 1e-4);
  EXPECT_NEAR(card->Get<Image>()->GetColor().a, 1, 1e-4);
}

TEST_F(FrameSmallComponents, TimedChangesWaitForTheirStart) {
  const Ref<Object> object = Show(R"(<Image name="Glow" color="#ffffff" scale="1">
    <frame.TimeExpand xFactor="2" yFactor="-1" zFactor="1" startTime="0.1" endTime="0.3"/>
    <frame.TimeEnable componentName="Image" setActiveOrInactive="false" delay="0.2"/></Image>)");
  Wait(0.06);
  EXPECT_EQ(object->LocalScale(), Vec3(1));
  EXPECT_TRUE(object->Get<Image>()->IsEnabled());
  Wait(0.5);
  EXPECT_NEAR(object->LocalScale().x, 2, 1e-4);
  // A factor of -1 leaves its axis as it was: y is neither mirrored nor scaled.
  EXPECT_EQ(object->LocalScale().y, 1);
  EXPECT_FALSE(object->Get<Image>()->IsEnabled());
}

TEST_F(FrameSmallComponents, TimedChangesStopWhereTheyAreWhenDisposed) {
  const Ref<Object> object = Show(R"(<Image name="Glow" color="#000000" scale="1">
    <frame.TimeColor toColor="#ffffff" endTime="0.4"/> <frame.TimeExpand xFactor="3" yFactor="3" zFactor="3" endTime="0.4"/>
  </Image>)");
  Wait(0.1);
  // Both components are reached through their common base. At 0.1 s of 0.4 they are under way, so
  // stopping must neither jump to the end values nor return to the first ones.
  for (const Ref<MyCachedMono>& timed : object->GetAll<MyCachedMono>()) timed->TryDispose();
  const Color color = object->Get<Image>()->GetColor();
  const Vec3 scale = object->LocalScale();
  EXPECT_GT(color.r, 0);
  EXPECT_GT(scale.x, 1);
  Wait(0.5);
  EXPECT_EQ(object->Get<Image>()->GetColor(), color);
  EXPECT_EQ(object->LocalScale(), scale);
}

TEST_F(FrameSmallComponents, ASpriteAnimationPlaysOnceThenStops) {
  const Ref<Object> object = Show(R"(<Image name="Flag"><frame.TimeSimpleAnim animName="wave" interval="0.1"
    sprites="star star_empty icon_star"/></Image>)");
  const Ref<TimeSimpleAnim> anim = TimeSimpleAnim::GetPlayer(*object, "wave");
  ASSERT_TRUE(anim);
  EXPECT_TRUE(anim->IsPlay());
  Wait(0.15);
  EXPECT_EQ(object->Get<Image>()->GetSprite(), GetSprite("star_empty"));
  // By 0.45 s the three sprites of 0.1 s each have had their turn. A looping animation would be
  // back at star_empty; this one rests on its last sprite.
  Wait(0.3);
  EXPECT_FALSE(anim->IsPlay());
  EXPECT_EQ(object->Get<Image>()->GetSprite(), GetSprite("icon_star"));
  EXPECT_FALSE(TimeSimpleAnim::GetPlayer(*object, "other"));
}

TEST_F(FrameSmallComponents, AMoverGoesAtItsSpeedInUnitsASecond) {
  const Ref<Object> object = Show(R"(<Object name="Cloud"><frame.FnMove angle="90" speed="100"/></Object>)");
  const Vec3 start = object->LocalPosition();
  Wait(1);
  // An angle of 90 is in degrees and points up, so x must not move. The tolerance of 5 allows for
  // the last frame overshooting or falling short of one second.
  EXPECT_NEAR(object->LocalPosition().y - start.y, 100, 5);
  EXPECT_NEAR(object->LocalPosition().x, start.x, 1e-3);
}

TEST_F(FrameSmallComponents, ALowerObjectDrawsInFrontAndAStaticOneKeepsItsFirstOrder) {
  // The order is -10 times y as a whole number: 1.25 gives -12.5 and so -13, and -0.31 gives 3.1
  // and so 3.
  for (const auto [y, order] : {std::pair(1.25f, -13), {-0.31f, 3}, {0.0f, 0}}) {
    const Ref<Object> moving = Build(R"(<Object name="Walker"><frame.FnVarySorting/></Object>)");
    const Ref<Object> still = Build(R"(<Object name="Rock"><frame.FnVarySorting isStaticThing="true"/></Object>)");
    // This frame comes before the move on purpose: the static object takes its order of 0 here and
    // holds it until it is refreshed by hand, while the moving one follows its new y in the next
    // frame.
    Frames();
    for (const Ref<Object>& object : {moving, still}) object->SetWorldPosition({0, y, 0});
    Frames();
    EXPECT_EQ(moving->Get<Canvas>()->SortingOrder(), order) << y;
    EXPECT_EQ(still->Get<Canvas>()->SortingOrder(), 0) << y;
    still->Get<FnVarySorting>()->RefreshOnNextUse();
    still->Get<FnVarySorting>()->TryRefresh();
    EXPECT_EQ(still->Get<Canvas>()->SortingOrder(), order) << y;
  }
}

TEST_F(FrameSmallComponents, AClipPlaysAtEachRefreshAsMusicOrAsASoundThatATenthOfASecondLaterIsSkipped) {
  const Ref<FnClip> pop =
      Show(R"(<Object name="Pop"><frame.FnClip clip="BubbleSound" pitch="1.5"/></Object>)")->Get<FnClip>();
  EXPECT_THAT(TakeSounds(), testing::ElementsAre("BubbleSound"));
  const auto refresh = [&] {
    pop->RefreshOnNextUse();
    pop->TryRefresh();
  };
  // Only 0.05 s after the first play, the repeat is dropped. The next refresh comes 0.15 s after
  // that play and is heard again.
  Wait(0.05);
  refresh();
  EXPECT_THAT(TakeSounds(), testing::IsEmpty());
  Wait(0.1);
  refresh();
  EXPECT_THAT(TakeSounds(), testing::ElementsAre("BubbleSound"));
  for (const Ref<AudioSource>& source : AudioSystem::Its().SoundPlayers()) {
    if (source->IsPlaying()) EXPECT_EQ(std::pair(source->Pitch(), source->Loop()), std::pair(1.5f, false));
  }

  Show(R"(<Object name="Tune"><frame.FnClip isBgm="true" clip="ZembrelClassicBGM"/></Object>)");
  // An assertion that ends the test, because front() must not be called on an empty list.
  ASSERT_FALSE(AudioSystem::Its().BgmPlayers().empty());
  const AudioSource& main = *AudioSystem::Its().BgmPlayers().front();
  EXPECT_EQ(main.Clip().Name(), "ZembrelClassicBGM");
  EXPECT_TRUE(main.Loop() && main.IsPlaying());
}

TEST_F(FrameSmallComponents, ATargetShowsOnlyOnTheKindsOfDeviceItIsMeantFor) {
  const std::tuple<Platform, bool, bool, bool> cases[] = {
      // platform, activeInPC, activeInMobile, shown
      {Platform::Desktop, true, false, true},  {Platform::Desktop, false, true, false},
      {Platform::Android, true, false, false}, {Platform::IPhone, false, true, true},
      {Platform::Android, true, true, true},
  };
  for (const auto& [platform, pc, mobile, shown] : cases) {
    Global::Its().SetNowPlatform(platform);
    // Hint starts inactive, so a row that expects it shown passes only if the component switched
    // it on. The platform has to be set before the row is built.
    const Ref<Object> row = Show(fmt::format(R"(<Object name="Row"><Object name="Hint" active="false"/>
      <frame.FnActiveForDiffPlatform target="Hint" activeInPC="{}" activeInMobile="{}"/></Object>)",
                                             pc, mobile));
    EXPECT_EQ(row->Find("Hint")->IsActive(), shown) << static_cast<int>(platform) << pc << mobile;
  }
}

TEST_F(FrameSmallComponents, AnObjectKeepsItsFirstSizeOnTheScreenUnderAnotherParentOnceRefreshed) {
  const Ref<Object> badge = Build(R"(<Object name="Big" scale="2"><Object name="Badge" scale="1.5">
    <frame.FnKeepOriginSize/></Object></Object>)")
                                ->Find("Badge");
  const Ref<Object> small = Build(R"(<Object name="Small" scale="0.5"/>)");
  Frames();
  const auto refresh = [&] {
    badge->Get<FnKeepOriginSize>()->RefreshOnNextUse();
    badge->Get<FnKeepOriginSize>()->TryRefresh();
  };
  // Keeping the local pose leaves the scale of 1.5 under a parent of 0.5, hence 0.75 in the world.
  // The first world scale was 2 * 1.5 = 3, so the refresh needs a local scale of 3 / 0.5 = 6, and
  // 3 once there is no parent.
  badge->SetParent(small, KeepPose::Local);
  EXPECT_NEAR(badge->WorldScale().x, 0.75f, 1e-5);
  refresh();
  EXPECT_NEAR(badge->LocalScale().x, 6, 1e-4);
  EXPECT_NEAR(badge->WorldScale().y, 3, 1e-4);
  badge->SetParent(nullptr, KeepPose::Local);
  refresh();
  EXPECT_NEAR(badge->LocalScale().x, 3, 1e-4);
  EXPECT_NEAR(badge->LocalScale().y, 3, 1e-4);
}

TEST_F(FrameSmallComponents, ADelayedDestroyPoolsItsObjectOrDestroysItAfterTheDelay) {
  const Ref<Object> pooled = Show(R"(<Image name="Spark"><frame.TimeDelayDestroy delay="0.2"/></Image>)");
  const Ref<Object> dropped =
      Show(R"(<Image name="Smoke"><frame.TimeDelayDestroy delay="0.2" useCache="false"/></Image>)");
  // Without the pool the object is hidden from the start yet exists until the delay is over; the
  // pooled one stays visible for that time.
  EXPECT_FALSE(dropped->IsActive());
  Wait(0.1);
  EXPECT_TRUE(pooled->IsActive());
  EXPECT_TRUE(dropped);
  Wait(0.2);
  EXPECT_FALSE(pooled->IsActive());
  EXPECT_EQ(GOPool::Its().Count("Spark"), 1);
  // A Ref to a destroyed object tests false, even though the test still holds it.
  EXPECT_FALSE(dropped);
}

}  // namespace
}  // namespace zembrel::frame
