/*
 * Drives one AudioManager with a music and an effects controller, and checks which clips start,
 * when they end and who is told. Tests look at it from two sides: TakeSounds gives the starts
 * since it was last called, while Playing reads the audio sources for what is held now. Waits are
 * worked out from clip lengths and from the limit of a tenth of a second between two starts of a
 * clip.
 */
#include "engine/audio/audio_source.h"
#include "engine/canvas/canvas.h"
#include "engine/core/clock.h"
#include "engine/core/shared.h"
#include "shell/audio/audio_manager.h"
#include "support/engine/engine_test.h"

namespace zembrel::shell {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

class Audio : public test::EngineTest {
 protected:
  // A source counts as playing while it holds a clip, so a play that ends or is stopped has to
  // clear its source's clip to drop out of this list.
  std::vector<std::string> Playing() const {
    std::vector<std::string> names;
    for (const auto& source : root->GetAllInChildren<AudioSource>()) {
      if (source->Clip()) names.push_back(source->Clip().Name());
    }
    return names;
  }

  Ref<Object> root = Build(R"(<AudioManager bgm="Music" sfx="Effects">
    <AudioSourceController name="Music"/><AudioSourceController name="Effects"/></AudioManager>)");
  Ref<AudioManager> audio = root->Get<AudioManager>();
};

TEST_F(Audio, AClipDoesNotStartTwiceWithinATenthOfASecondUnlessForced) {
  audio->PlaySfx("Put");
  audio->PlaySfx("Put");
  // Music shares the limit with effects: three calls for this clip make one sound.
  audio->PlayBgm("Put");
  EXPECT_EQ(TakeSounds().size(), 1);
  audio->PlaySfx("Put", nullptr, true);
  Wait(0.15);
  audio->PlaySfx("Put");
  EXPECT_EQ(TakeSounds().size(), 2);
}

// A pause or a dialog stops the game's time, but not the sound: the player still hears each tap, a clip ends when it
// has been heard, and a loop goes on.
TEST_F(Audio, ClipsKeepTheirOwnTimeWhileTheGamesTimeStandsStill) {
  Time::SetScale(0);
  bool completed = false;
  audio->PlaySfx("Put", [&] { completed = true; });
  Wait(0.15);
  audio->PlaySfx("Put");
  // This call comes right after the one above and is dropped, so two of the three are heard.
  audio->PlaySfx("Put");
  EXPECT_EQ(TakeSounds().size(), 2);
  Wait(GetClip("Put").Length() + 0.1);
  EXPECT_TRUE(completed);
  EXPECT_THAT(Playing(), ElementsAre());

  const CancellationSource loop;
  audio->LoopSfx("Good", loop.Token());
  // A loop starts at 0, 1 and 2 lengths, so 2.5 lengths hold three starts.
  Wait(GetClip("Good").Length() * 2.5);
  loop.Cancel();
  EXPECT_EQ(TakeSounds().size(), 3);
  Time::SetScale(1);
}

// A minimised window holds every sound where it is; on its return a clip and a loop play on from there.
TEST_F(Audio, AClipAndALoopPlayOnFromWhereAMinimisedWindowHeldThem) {
  bool completed = false;
  const CancellationSource loop;
  audio->PlaySfx("Good", [&] { completed = true; });
  audio->LoopSfx("Great", loop.Token());
  Wait(0.5);
  GetHost().SetPaused(true);
  // Were these 100 seconds counted as playing time, the first clip's callback would have run by
  // the check below.
  Shared<VirtualClock>().Advance(100);
  GetHost().SetPaused(false);
  Frames(1);
  EXPECT_THAT(Playing(), UnorderedElementsAre("Good", "Great"));
  EXPECT_FALSE(completed);
  // Half a second was heard before the pause, so only the rest of the clip is left, with 0.05 s to
  // spare.
  Wait(GetClip("Good").Length() - 0.5 + 0.05);
  EXPECT_TRUE(completed);
  EXPECT_THAT(Playing(), ElementsAre("Great"));
  loop.Cancel();
  EXPECT_THAT(TakeSounds(), ElementsAre("Good", "Great"));
}

TEST_F(Audio, TheCallbackRunsWhenTheClipEndsAndItsSourceIsUsedAgain) {
  bool completed = false;
  audio->PlaySfx("Put", [&] { completed = true; }, false, true);
  // The last argument of PlaySfx puts the callback off: it has not run 0.1 s after the clip's end,
  // but has by 0.25 s.
  Wait(GetClip("Put").Length() + 0.1);
  EXPECT_FALSE(completed);
  Wait(0.15);
  EXPECT_TRUE(completed);
  audio->PlaySfx("Good");
  EXPECT_EQ(root->GetAllInChildren<AudioSource>().size(), 1);
}

TEST_F(Audio, AStoppedSoundDoesNotLaterCutOffAnother) {
  audio->PlaySfx("Put", [] { ADD_FAILURE() << "a stopped play completed"; });
  audio->StopSfx("Put");
  audio->PlaySfx("ZembrelClassicBGM");
  // This passes the moment when the stopped clip would have ended; an end still pending from it
  // would clear the source that the second clip may now hold.
  Wait(GetClip("Put").Length() + 0.5);
  EXPECT_THAT(Playing(), ElementsAre("ZembrelClassicBGM"));

  audio->StopSfx(9999);
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), ElementsAre("未找到对应的音频文件索引：9999"));
  EXPECT_THAT(Playing(), ElementsAre());
}

TEST_F(Audio, MusicLoopsOnceAtItsVolumeAndAnEffectUntilCancelled) {
  audio->SetBgmVolume(0);
  audio->PlayLoopBGM("ZembrelClassicBGM");
  EXPECT_THROW(audio->PlayLoopBGM("ZembrelClassicBGM"), InvalidOperation);
  audio->ReplayLoopBGM();
  EXPECT_EQ(root->GetInChildren<AudioSource>()->Volume(), 0);
  audio->StopBgm();
  // Drops the music's starts, so that the count below holds the effect's alone.
  TakeSounds();

  const CancellationSource loop;
  audio->LoopSfx("Good", loop.Token());
  Wait(GetClip("Good").Length() * 2.5);
  loop.Cancel();
  // A loop that outlived its cancellation would add starts here and raise the count above three.
  Wait(GetClip("Good").Length() * 2);
  EXPECT_EQ(TakeSounds().size(), 3);
  EXPECT_THAT(Playing(), ElementsAre());
}

TEST_F(Audio, AClickComponentPlaysItsOwnSoundAndOnlyAButtonsRepeatsAtOnce) {
  Provide(root->Get<IAudioManager>());
  const auto& names = audio->GetAudioClipsName();
  const auto index = std::ranges::find(names, "Put") - names.begin();
  // The number is how many of two quick taps are heard. Beside a Button both are, so those
  // components get past the limit; without one the second tap falls within it.
  const std::pair<std::string, int> cases[] = {{R"(<Button/><BtnPlaySound soundLogicName="Put"/>)", 2},
                                               {fmt::format(R"(<Button/><ClickAudio audioIndex="{}"/>)", index), 2},
                                               {R"(<ClickPlaySound soundLogicName="Put"/>)", 1}};
  for (const auto& [components, plays] : cases) {
    const Ref<Object> screen = Build("<Canvas><Image name='Target'>" + components + "</Image></Canvas>");
    // Keeps this case's first tap clear of the limit that the last case's sound began.
    Wait(0.2);
    TryTap("Target");
    TryTap("Target");
    EXPECT_EQ(TakeSounds(), std::vector<std::string>(plays, "Put")) << components;
    // Destroyed at once, so that the next case's taps find only their own "Target".
    screen->DestroyNow();
  }
}

}  // namespace
}  // namespace zembrel::shell
