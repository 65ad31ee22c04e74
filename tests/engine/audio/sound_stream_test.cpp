/*
 * Streams a sound file into an OpenAL source and checks what is heard, quarter second by quarter
 * second. The file is a staircase of constant levels, so the level of a rendered sample tells
 * which part is playing. A loopback device renders only when HearStep asks for samples, so
 * playback moves exactly as far as the test wants. Between renders the test calls Refill, or
 * leaves it out to let the stream run dry.
 */
#include "engine/audio/sound_stream.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <gmock/gmock.h>
#include <sndfile.h>

#include "engine/core/errors.h"
#include "os/temp_folder.h"

namespace zembrel {
namespace {

constexpr int kRate = 8000;
// A quarter of a second, so half a second of buffer holds two steps.
constexpr int kStepFrames = kRate / 4;
constexpr int kSteps = 11;  // longer than the stream's buffers, and ending in the middle of one
// The top step is 11 * 1000 = 11000, well within the 32767 of a 16-bit sample.
constexpr int kStepHeight = 1000;

// Plays a staircase on a device that mixes only when asked, and tells which step is heard.
class SoundStreamTest : public testing::Test {
 protected:
  SoundStreamTest() {
    constexpr ALCint kFormat[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, kRate, 0};
    // The format is mono at the file's own rate, so one sample of the file gives one rendered
    // sample. The context must be current before a source can be made.
    context = alcCreateContext(device, kFormat);
    alcMakeContextCurrent(context);
    alGenSources(1, &source);
  }

  // Undoes the constructor in reverse: the source goes while its context is current, the context
  // before its device. The streams are locals of the tests and are gone by then.
  ~SoundStreamTest() override {
    alDeleteSources(1, &source);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  SoundFile Staircase() const {
    const std::filesystem::path path = folder.Path() / "stairs.wav";
    SF_INFO info{.samplerate = kRate, .channels = 1, .format = SF_FORMAT_WAV | SF_FORMAT_PCM_16};
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    for (int step = 1; step <= kSteps; ++step) {
      sf_write_short(file, std::vector<short>(kStepFrames, static_cast<short>(step * kStepHeight)).data(), kStepFrames);
    }
    // Closing completes the file on disk, so it has to come before SoundFile opens it.
    sf_close(file);
    return SoundFile(path);
  }

  // 0 is silence. The first step heard sets the scale.
  int HearStep() {
    std::vector<float> mixed(kStepFrames);
    Extension<LPALCRENDERSAMPLESSOFT>("alcRenderSamplesSOFT")(device, mixed.data(), kStepFrames);
    // Reads the middle of the step, away from its edges. The first call must fall on step 1: its
    // level becomes the unit, which cancels out whatever gain the mixer applies.
    if (unit == 0) unit = mixed[kStepFrames / 2];
    return static_cast<int>(std::lround(mixed[kStepFrames / 2] / unit));
  }

  template <class Function>
  static Function Extension(const char* name) {
    // Looked up without a device, because the function that opens the device is itself found this
    // way.
    return reinterpret_cast<Function>(alcGetProcAddress(nullptr, name));
  }

  os::TempFolder folder;
  ALCdevice* device = Extension<LPALCLOOPBACKOPENDEVICESOFT>("alcLoopbackOpenDeviceSOFT")(nullptr);
  ALCcontext* context = nullptr;
  ALuint source = 0;
  float unit = 0;
};

// A few bytes of a downloaded sound may claim any rate; a stream's buffers are made for its half seconds.
TEST(SoundFileTest, ASoundOfARateBeyondAnyInUseIsRefusedBeforeItsBuffersAreMade) {
  const os::TempFolder folder;
  const auto file = folder.Path() / "fast.wav";
  const auto write = [&](int rate) {
    SF_INFO info{.samplerate = rate, .channels = 1, .format = SF_FORMAT_WAV | SF_FORMAT_PCM_16};
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr) << rate;
    sf_write_short(sound, std::vector<short>(10).data(), 10);
    sf_close(sound);
  };
  write(384'000);
  EXPECT_EQ(SoundFile(file).SampleRate(), 384'000);
  // Half a second at this rate would be a billion samples, or 2 GB in 16-bit mono, for a file that
  // holds ten.
  write(2'000'000'000);
  EXPECT_THAT([&] { SoundFile{file}; },
              testing::ThrowsMessage<Error>(testing::HasSubstr("2000000000 samples a second")));
}

TEST_F(SoundStreamTest, LoopsWithoutAGapAndEndsWithTheRoundWhenTold) {
  SoundStream stream(Staircase(), source, true);
  alSourcePlay(source);
  for (int i = 0; i < 3 * kSteps; ++i) {
    // Looping is switched off as the third round begins, and that round still has to play out. In
    // the rounds before, step 1 follows step 11 with no silence between them.
    if (i == 2 * kSteps) stream.SetLoop(false);
    ASSERT_TRUE(stream.Refill());
    ASSERT_EQ(HearStep(), i % kSteps + 1) << i;
  }
  EXPECT_EQ(HearStep(), 0);
  // Refill returns false once the sound has ended, which tells the caller that the stream is done.
  EXPECT_FALSE(stream.Refill());
}

TEST_F(SoundStreamTest, GoesOnFromWhereItRanDry) {
  SoundStream stream(Staircase(), source, false);
  alSourcePlay(source);
  // Without refills only the buffers queued at the start are played, and the loop ends at the
  // first silence.
  int last = 0;
  while (const int step = HearStep()) last = step;
  ASSERT_LT(last, kSteps);
  // The refill also has to set the source going again, as OpenAL stops a source whose queue runs
  // out. The next step heard shows that nothing was skipped.
  EXPECT_TRUE(stream.Refill());
  EXPECT_EQ(HearStep(), last + 1);
}

}  // namespace
}  // namespace zembrel
