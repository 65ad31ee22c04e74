/*
 * Plays a generated one-second clip through an AudioSource and checks how long it sounds and at
 * what gain. The source hands its voices to the shared Mixer, which passes starts, gain changes
 * and stops on to a Speaker. Durations are measured by running frames until the source falls
 * silent. Gains are read from the mixer's voices or from a recording Speaker that takes the place
 * of the real one.
 */
#include "engine/audio/audio_source.h"

#include "engine/assets/assets.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/mixer.h"
#include "engine/host/files.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

// One second of a constant level, as a 16-bit mono file at 8 kHz.
std::string OneSecondWave() {
  using namespace std::string_literals;
  // The literal needs its s suffix: it contains zero bytes, at which a plain C string would end.
  // One second at 8 kHz is 8000 samples of 2 bytes, hence 16000 bytes.
  return "RIFF\xA4\x3E\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x80\x3E\0\0\x02\0\x10\0data\x80\x3E\0\0"s +
         std::string(16000, '\x10');
}

class AudioSourceTest : public test::EngineTest {
 protected:
  AudioSourceTest() {
    // The file has to be written and its folder mounted before GetClip can find the clip.
    ReplaceFile(DataPath() / "sound/tone.wav", OneSecondWave());
    Shared<Assets>().Mount(DataPath());
    source->SetClip(GetClip("tone"));
  }

  // Measures in unscaled time, as one of the tests stops game time. The result is off by up to a
  // frame, which the callers' margin of 0.02 s covers.
  double SecondsUntilSilent() {
    const double start = Time::UnscaledSeconds();
    RunUntil([&] { return !source->IsPlaying(); });
    return Time::UnscaledSeconds() - start;
  }

  Ref<AudioSource> source = Object::Create("Speaker")->Add<AudioSource>();
};

TEST_F(AudioSourceTest, PitchSetsHowLongAClipLastsAndTheTimeScaleDoesNot) {
  Time::SetScale(0);
  // A clip lasts its length divided by the size of the pitch; at -1 it takes as long as at 1.
  for (const auto& [pitch, seconds] : {std::pair{1.f, 1.0}, {2.f, 0.5}, {0.25f, 4.0}, {-1.f, 1.0}}) {
    source->SetPitch(pitch);
    source->Play();
    EXPECT_NEAR(SecondsUntilSilent(), seconds, 0.02) << pitch;
  }
}

TEST_F(AudioSourceTest, ALoopGoesOnUntilToldAndOneShotsDoNotLoop) {
  source->SetLoop(true);
  source->Play();
  source->PlayOneShot(source->Clip(), 2);
  source->SetVolume(0.8f);
  // Voices are ordered by id, so the last one is the one-shot. Its gain is its own 2 times the
  // source's 0.8, which was set after it had started.
  EXPECT_EQ(Shared<Mixer>().Voices().rbegin()->second.settings.gain, 1.6f);
  // The one-shot ends after its second, and the loop is a quarter into its fourth round. Without
  // looping that round still plays to its end, 0.75 s later.
  Wait(3.25);
  EXPECT_EQ(Shared<Mixer>().Voices().size(), 1);
  source->SetLoop(false);
  EXPECT_NEAR(SecondsUntilSilent(), 0.75, 0.02);
}

TEST_F(AudioSourceTest, SoundWaitsWhileTheGameIsPaused) {
  source->Play();
  Wait(0.5);
  GetHost().SetPaused(true);
  Shared<VirtualClock>().Advance(100);
  // A window is restored, and then gets the focus.
  GetHost().SetPaused(false);
  GetHost().SetPaused(false);
  // The first frame after the pause takes in the 100 seconds, but the sound does not: it still has
  // its remaining half second to play.
  EXPECT_NEAR(SecondsUntilSilent(), 100.5, 0.04);
}

// Hears what the mixer lets through. It lives as long as the mixer, which outlasts the test's body.
class EarSpeaker final : public Speaker {
 public:
  using Gains = std::map<VoiceId, float>;
  explicit EarSpeaker(std::shared_ptr<Gains> gains) : gains(std::move(gains)) {}
  void Start(VoiceId voice, const AudioClip&, const VoiceSettings& settings) override {
    (*gains)[voice] = settings.gain;
  }
  void Adjust(VoiceId voice, const VoiceSettings& settings) override { (*gains)[voice] = settings.gain; }
  void Stop(VoiceId voice) override { gains->erase(voice); }
  void Update() override {}

 private:
  // Shared with the test, so the map stays valid whichever of the two goes first.
  std::shared_ptr<Gains> gains;
};

TEST_F(AudioSourceTest, TheListenerVolumeSilencesWhatPlaysAndWhatStartsWithoutStoppingIt) {
  const auto gains = std::make_shared<EarSpeaker::Gains>();
  const EarSpeaker::Gains& heard = *gains;
  Shared<Mixer>().SetSpeaker(std::make_unique<EarSpeaker>(gains));
  source->SetVolume(0.5f);
  source->SetLoop(true);
  source->Play();
  // Silenced voices stay in the mixer at gain 0, so that they can be heard again from where they
  // have got to.
  Shared<Mixer>().SetListenerVolume(0);
  source->PlayOneShot(source->Clip());
  EXPECT_THAT(heard, testing::ElementsAre(testing::Pair(1, 0.f), testing::Pair(2, 0.f)));
  EXPECT_EQ(Shared<Mixer>().Voices().size(), 2);
  Shared<Mixer>().SetListenerVolume(1);
  EXPECT_THAT(heard, testing::ElementsAre(testing::Pair(1, 0.5f), testing::Pair(2, 0.5f)));
}

TEST_F(AudioSourceTest, SoundIsHeardWhileSomeListenerIsOpenAndWithoutAnyListenerAtAll) {
  const auto gains = std::make_shared<EarSpeaker::Gains>();
  const EarSpeaker::Gains& heard = *gains;
  Shared<Mixer>().SetSpeaker(std::make_unique<EarSpeaker>(gains));
  source->SetVolume(0.5f);
  source->SetLoop(true);
  source->Play();
  const Ref<Object> camera = Object::Create("Camera");
  const Ref<AudioListener> ear = camera->Add<AudioListener>();
  const Ref<AudioListener> spare = Object::Create("Spare")->Add<AudioListener>();
  // A listener that is switched off does not count as open, but it does count as present.
  spare->SetEnabled(false);
  EXPECT_THAT(heard, testing::ElementsAre(testing::Pair(1, 0.5f)));

  // Now there are listeners and none is open, which silences both the running voice and a new one.
  ear->SetEnabled(false);
  source->PlayOneShot(source->Clip());
  EXPECT_THAT(heard, testing::ElementsAre(testing::Pair(1, 0.f), testing::Pair(2, 0.f)));
  EXPECT_TRUE(source->IsPlaying());

  spare->SetEnabled(true);
  Shared<Mixer>().SetListenerVolume(0.5f);
  // The gain is the source's 0.5 times the listener volume of 0.5.
  EXPECT_THAT(heard, testing::ElementsAre(testing::Pair(1, 0.25f), testing::Pair(2, 0.25f)));

  ear->SetEnabled(true);
  // Both listeners are enabled here, yet neither is open, because their objects are inactive.
  spare->GetObject().SetActive(false);
  camera->SetActive(false);
  EXPECT_THAT(heard, testing::ElementsAre(testing::Pair(1, 0.f), testing::Pair(2, 0.f)));
  camera->DestroyNow();
  spare->GetObject().DestroyNow();
  // With no listener left at all, sound is heard again.
  EXPECT_THAT(heard, testing::ElementsAre(testing::Pair(1, 0.25f), testing::Pair(2, 0.25f)));
}

TEST_F(AudioSourceTest, SoundEndsWithItsSource) {
  source->SetLoop(true);
  source->Play();
  source->PlayOneShot(source->Clip());
  source->GetObject().DestroyNow();
  EXPECT_THAT(Shared<Mixer>().Voices(), testing::IsEmpty());
}

TEST_F(AudioSourceTest, AMissingOrDamagedSoundIsAnError) {
  ReplaceFile(DataPath() / "sound/damaged.wav", "RIFF");
  EXPECT_THROW(GetClip("damaged"), Error);
  EXPECT_THROW(GetClip("absent"), KeyNotFound);
  EXPECT_EQ(GetClip("tone"), source->Clip());
}

TEST_F(AudioSourceTest, TheRealSpeakerTakesMoreVoicesThanItHasChannels) {
  // Makes OpenAL Soft use its null output, so no sound hardware is needed. It has to be set before
  // the speaker opens the device.
  const test::ScopedEnvironment silentDevice("ALSOFT_DRIVERS", "null");
  std::unique_ptr<Speaker> speaker = OpenSpeaker();
  ASSERT_TRUE(speaker);
  Shared<Mixer>().SetSpeaker(std::move(speaker));
  for (int shot = 0; shot < 300; ++shot) {
    source->PlayOneShot(source->Clip());
  }
  // With so many shots the looping controls may meet a voice without a channel; the source still
  // has to report its own state correctly.
  source->Pause();
  source->Stop();
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
}

}  // namespace
}  // namespace zembrel
