/*
 * Plays clips written in XML and checks the poses, events and hand-overs between them, along with
 * tweens of an image's colour. An Animator moves its targets by tracks of keys and calls methods
 * by name at set times; CueCounter counts those calls. The tests start a clip, run frames at 60 a
 * second and compare the target with the pose due at that time.
 */
#include "engine/canvas/animator.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "widget_test.h"

namespace zembrel {
namespace {

class CueCounter : public Component {
 public:
  // Clip events find their methods by the names given here. The counter sits above the Animator's
  // object, so the call has to look there too.
  static void Describe(Fields<CueCounter>& f) { f.Method("Cue", &CueCounter::Cue).Method("End", &CueCounter::End); }

  void Cue() { ++cues; }
  // Destroys the counter's object, and the Animator below it, while the clip is still raising its
  // events.
  void End() { GetObject().DestroyNow(); }

  int cues = 0;
};
ZEMBREL_COMPONENT(CueCounter);

class AnimatorTest : public test::WidgetTest {
 protected:
  // "enter" lasts 0.5 s, as long as its longest track, and its event without a time comes at the
  // end. "bob" then repeats each second.
  Ref<Animator> ShowClips() {
    Show(R"(<CueCounter><Object name="Dialog">
              <Animator>
                <clip name="enter" next="bob">
                  <track target="Window" property="scale" keys="0: 0.5; 0.5: 1"/>
                  <track target="Window" property="alpha" keys="0: 0; 0.25: 1"/>
                  <event call="Cue"/>
                </clip>
                <clip name="bob" loop="true">
                  <track target="Window" property="offset" keys="0: 0 0; 0.5: 0 60; 1: 0 0"/>
                  <event time="0.1" call="Cue"/>
                </clip>
                <clip name="exit"><event time="0.1" call="End"/><event time="0.1" call="Cue"/></clip>
              </Animator>
              <Image name="Window" pos="0 100"/>
            </Object></CueCounter>)");
    return Named("Dialog")->Get<Animator>();
  }
};

TEST_F(AnimatorTest, AClipShowsItsFirstPoseAtOnceRaisesItsEventsAndHandsOver) {
  const Ref<Animator> animator = ShowClips();
  const Ref<Object> window = Named("Window");
  const int& cues = root->Get<CueCounter>()->cues;
  animator->SetTrigger("enter");
  // Read before a frame has run: the first pose is applied by the call itself, or the window would
  // flash up at full alpha.
  EXPECT_EQ(window->Get<Image>()->Alpha(), 0);
  Frames(15);
  EXPECT_NEAR(window->LocalScale().x, 0.75f, 1e-3f);
  EXPECT_EQ(cues, 0);
  Frames(15);
  EXPECT_EQ(window->LocalScale(), Vec3(1));
  EXPECT_EQ(cues, 1);

  // 135 frames are 2.25 rounds of "bob", with cues at 0.1, 1.1 and 2.1 s, which makes 4. A quarter
  // into the round the offset is 30, added to the window's own 100.
  Frames(135);
  EXPECT_EQ(cues, 4);
  EXPECT_NEAR(window->AnchoredPosition().y, 130, 0.1f);
  animator->Play();
  EXPECT_NEAR(window->AnchoredPosition().y, 100, 0.01f) << "an interrupted offset is taken back";
  EXPECT_FALSE(animator->HasTrigger("dance"));
  EXPECT_THROW(animator->Play("dance"), KeyNotFound);
}

TEST_F(AnimatorTest, SurvivesLosingATargetOrItselfInMidClip) {
  const Ref<Animator> animator = ShowClips();
  animator->Play("bob");
  Named("Window")->Destroy();
  Frames(3);
  // Both events fall at 0.1 s. The first destroys the Animator, so the second must not be raised
  // from a clip that is gone.
  animator->Play("exit");
  Wait(0.2);
  EXPECT_FALSE(root);
}

TEST_F(AnimatorTest, AnObjectThatTheLastPoseSwitchesOnMayStartTheNextClip) {
  struct Starter : Component {
    // Runs from within the pose that switches the object on, so a new clip starts while the old
    // one is still being finished. What the old clip does afterwards must not stop the new one.
    void OnEnable() override { GetObject().GetInParents<Animator>()->Play("glow"); }
  };
  Show(R"(<Object>
            <Animator autoPlay="reveal">
              <clip name="reveal">
                <track target="Prize" property="active" keys="0: 0; 0.1: 1 Step"/>
                <track target="Prize" property="offset" keys="0: 0 30"/>
              </clip>
              <clip name="glow" length="1"/>
            </Animator>
            <Object name="Prize"/>
          </Object>)");
  Named("Prize")->Add<Starter>();
  Wait(0.5);
  EXPECT_TRUE(root->Get<Animator>()->IsPlaying());
  // "glow" has no tracks, so the offset of 30 that "reveal" held has to be taken back when it
  // ends.
  EXPECT_EQ(Named("Prize")->AnchoredPosition(), Vec2(0));
}

TEST_F(AnimatorTest, AFadeTakesOverTheAlphaOfAColourTweenAndLeavesItTheHue) {
  const Ref<Image> image = Show("<Image/>")->Get<Image>();
  TweenColor(image, Color::Black(), 0.2f);
  // The later tween takes only the alpha. The colour tween goes on with the rest; if it kept the
  // alpha too, the image would end opaque.
  TweenAlpha(image, 0.25f, 0.2f);
  Wait(0.2);
  EXPECT_EQ(image->GetColor(), Color::Black().WithAlpha(0.25f));
}

}  // namespace
}  // namespace zembrel
