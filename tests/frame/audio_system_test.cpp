/*
 * Checks how AudioSystem turns a requested volume, a clip's table entry and the global switches
 * into sources that play, and how a camera follows an object. The audio tests run against a small
 * resource table installed by the fixture and mostly read results back from the sources the system
 * keeps. A stopped source stays in that list for reuse, so what earlier calls left playing or idle
 * affects later counts.
 */
#include "frame/audio_system.h"

#include <limits>

#include "engine/async/scheduler.h"
#include "engine/view/camera.h"
#include "frame/activing.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/res_loader.h"
#include "services/roads/named_entries.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

class FrameAudio : public test::EngineTest {
 protected:
  // The member initialisers run before this body, so the table goes in after AudioSystem::Its() is
  // fetched. In "extra" the first field is the volume and the third the pitch: "0.5,,1.5" gives
  // 0.5 and 1.5.
  FrameAudio() {
    TypesPathsNames::Use(TypesPathsNames::FromJson(R"({"typeList": [
      {"type": "Sound", "relaPaths": ["sound"], "referNames": ["0/BlockPopup.wav", "0/BeginDrag.wav"],
       "logicList": [{"logicName": "quiet", "extra": "0.6", "filePath": "sound/Amazing.wav"},
                     {"logicName": "bent", "extra": "0.5,,1.5", "filePath": "sound/BestScore.wav"},
                     {"logicName": "endless", "extra": "inf,nan", "filePath": "sound/BestScore.wav"}]},
      {"type": "Bgm", "relaPaths": ["sound"], "referNames": ["0/BtnAppear.wav"]}]})"));
  }
  // Each value is captured by copy, so the stored functions stay valid after this returns.
  void Switches(bool bgm, bool sound, bool volume, float factor) {
    Global& global = Global::Its();
    global.ToPool(FrameConst::GlobalKey::bgmON, std::function<bool()>([bgm] { return bgm; }));
    global.ToPool(FrameConst::GlobalKey::soundON, std::function<bool()>([sound] { return sound; }));
    global.ToPool(FrameConst::GlobalKey::volumeON, std::function<bool()>([volume] { return volume; }));
    global.ToPool(FrameConst::GlobalKey::volumeFactor, std::function<float()>([factor] { return factor; }));
  }
  // Idle sources are left out, but a copy playing at volume 0 still counts.
  std::vector<float> PlayingVolumes() const {
    std::vector<float> volumes;
    for (const auto& source : audio.SoundPlayers()) {
      if (source->IsPlaying()) volumes.push_back(source->Volume());
    }
    return volumes;
  }

  Ref<Activing> activing = Object::Create("Activing")->Add<Activing>();
  AudioSystem& audio = AudioSystem::Its();
};

TEST_F(FrameAudio, LoudSoundsLayerCopiesAndRepeatsWithinATenthOfASecondAreHeldBack) {
  audio.PlaySound("BlockPopup");
  audio.StopSound("BlockPopup");
  ASSERT_EQ(audio.SoundPlayers().size(), 1u);
  audio.PlaySound("BlockPopup", 2.5f);
  EXPECT_THAT(PlayingVolumes(), ElementsAre(1, 1, 0.5f));  // the idle source, then two new ones

  audio.StopSound("BlockPopup");
  // Three sources are idle here. The first play takes one, the repeat at volume 1 comes too soon
  // and adds nothing, and the one at volume 2 goes through and takes the other two: 1 + 2 = 3.
  audio.PlaySound("BeginDrag");
  Wait(0.05);
  audio.PlaySound("BeginDrag", 1);
  EXPECT_EQ(PlayingVolumes().size(), 1u);
  audio.PlaySound("BeginDrag", 2);
  EXPECT_EQ(PlayingVolumes().size(), 3u);
  audio.PlaySound("BeginDrag", 0, -1, false);  // a silent copy needs an idle source, and none is left
  EXPECT_EQ(PlayingVolumes().size(), 3u);
  audio.PlaySound("no such sound");
}

// A table entry or a template may give any volume: one that is no number is the clip's default, a vast one plays no
// more copies than the most, rather than starting sources without end, and a template's vast one below 0 plays a
// silent copy, as any below 0 does.
TEST_F(FrameAudio, AVolumeBeyondReasonPlaysAtMostTheMostCopies) {
  audio.PlaySound("endless");
  EXPECT_THAT(PlayingVolumes(), ElementsAre(1));
  EXPECT_FLOAT_EQ(audio.SoundPlayers().front()->Pitch(), 1);
  for (const float vast : {1e30f, std::numeric_limits<float>::infinity()}) {
    for (const auto& source : audio.SoundPlayers()) source->Stop();
    audio.PlaySound("BlockPopup", vast);
    EXPECT_EQ(PlayingVolumes(), std::vector<float>(AudioSystem::kMostCopies, 1)) << vast;
  }
  for (const auto& source : audio.SoundPlayers()) source->Stop();
  audio.PlaySound(ResLoader::Its().Get<AudioClip>(FrameConst::ResType::Sound, "BlockPopup").value(), -1e30f, 1, true,
                  false);
  // One 0 rather than an empty list shows that a copy was started silently, not skipped.
  EXPECT_THAT(PlayingVolumes(), ElementsAre(0));
}

TEST_F(FrameAudio, AClipsOwnVolumeAndPitchComeFromItsTableEntryAndAMissingPitchIsOne) {
  struct Case {
    const char* name;
    float volume;
    float pitch;
  };
  for (const Case& c : {Case{"quiet", 0.6f, 1}, Case{"bent", 0.5f, 1.5f}, Case{"BlockPopup", 1, 1}}) {
    // With every source stopped, the next play takes the first one, so front() is the one to read.
    for (const auto& source : audio.SoundPlayers()) source->Stop();
    audio.PlaySound(c.name);
    const auto& played = audio.SoundPlayers().front();
    EXPECT_TRUE(played->IsPlaying()) << c.name;
    EXPECT_FLOAT_EQ(played->Volume(), c.volume) << c.name;
    EXPECT_FLOAT_EQ(played->Pitch(), c.pitch) << c.name;
  }
}

TEST_F(FrameAudio, SwitchesAndTheFactorScaleEveryFinalVolume) {
  struct Case {
    bool bgm, sound, volume;
    float factor;
    float music, effects;
  };
  // The factor is not capped at 1: at 2 the music comes out as 2. With `volume` off both results
  // are 0, whatever their own switches say.
  for (const Case& c : {Case{true, true, true, 0.5f, 0.5f, 0.5f}, Case{true, true, false, 0.5f, 0, 0},
                        Case{false, true, true, 1, 0, 1}, Case{true, false, true, 2, 2, 0}}) {
    Switches(c.bgm, c.sound, c.volume, c.factor);
    EXPECT_EQ(AudioSystem::GetFinalVolume(1, true), c.music);
    EXPECT_EQ(AudioSystem::GetFinalVolume(1, false), c.effects);
  }

  Switches(true, true, true, 1);
  audio.PlayMainBgm("BtnAppear");
  audio.PlayBgm(2, audio.BgmPlayers()[0]->Clip(), 0.8f);
  ASSERT_EQ(audio.BgmPlayers().size(), 3u);
  Switches(false, true, true, 1);
  // Muted music plays on at volume 0. Its requested 0.8 has to be kept apart from the source's
  // volume, or the second refresh would have only 0 to scale.
  audio.RefreshVolumes();
  EXPECT_TRUE(audio.BgmPlayers()[0]->IsPlaying());
  EXPECT_EQ(audio.BgmPlayers()[0]->Volume(), 0);
  EXPECT_EQ(audio.BgmPlayers()[2]->Volume(), 0);
  Switches(true, true, true, 1);
  audio.RefreshVolumes();
  EXPECT_FLOAT_EQ(audio.BgmPlayers()[2]->Volume(), 0.8f);

  audio.PlayMainBgm("no such music");
  EXPECT_FALSE(audio.BgmPlayers()[0]->IsPlaying());
}

TEST_F(FrameAudio, ACameraJumpsOrGlidesATenthOfTheWayEachFixedStep) {
  const Ref<Object> camera = Object::Create("Camera");
  camera->Add<Camera>();
  Cameras& cameras = Cameras::Its();
  ASSERT_TRUE(cameras.GetCamera());
  const Ref<Object> ball = Object::Create("Ball");
  ball->SetWorldPosition({10, 20, 5});

  cameras.SetFollowTarget("", ball, true);
  EXPECT_EQ(camera->WorldPosition(), Vec3(10, 20, -1));

  ball->SetWorldPosition({20, 20, 5});
  int steps = 0;
  const Subscription count = Scheduler::Current().On(Phase::FixedStep, [&] { ++steps; });
  RunUntil([&] { return steps >= 2; });
  // The first step goes from 10 to 11, and the second covers a tenth of the remaining 9, reaching
  // 11.9.
  EXPECT_NEAR(camera->WorldPosition().x, 10 + 10 * (1 - 0.9f * 0.9f), 1e-3f);
  cameras.SetFollowTarget("nobody", ball);
  EXPECT_FALSE(cameras.GetCamera("nobody"));
}

}  // namespace
}  // namespace zembrel::frame
