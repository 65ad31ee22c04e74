/*
 * Renders a score to WAV bytes in memory. RenderWav plays the tracks through FluidSynth into two
 * channels, adds the glides on top, and then goes one of two ways: a loop has its tail folded back
 * into its start and stays stereo, an effect is mixed to mono, trimmed and faded. The gain is
 * worked out last, from the finished samples, so the steps before it need not watch their level.
 * Samples stay floating point until EncodeWav, and lengths in seconds become frame counts through
 * Frames.
 */
#include "synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>

namespace zembrel::bake {

namespace {

using Samples = std::vector<float>;
using Channels = std::vector<Samples>;

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kRate = 44100;
constexpr double kLoudness = -19;  // dBFS, of the loudest stretch of kLoudnessWindow
constexpr double kLoudnessWindow = 0.1;
constexpr double kPeakCeiling = -2;
constexpr double kSilence = -48;  // below the peak; where an effect's tail is cut
constexpr double kLoopTail = 5;
constexpr double kFadeIn = 0.001;
constexpr double kFadeOutShare = 0.3;
constexpr double kPi = std::numbers::pi;

size_t Frames(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

// Amplitude, not power: -20 dB gives 0.1.
double FromDecibels(double decibels) { return std::pow(10, decibels / 20); }

struct KeyEvent {
  size_t frame;
  int velocity;  // 0 lifts the key, and so sorts before a strike at the same moment
  int channel;
  int key;
  // Compares the fields in the order they are declared, so moving one changes the order in which
  // events are played.
  auto operator<=>(const KeyEvent&) const = default;
};

// Synthesizers share the library's tables and its cache of samples, which it does not guard well enough: they may play
// side by side, but are made and ended one at a time.
std::shared_ptr<fluid_synth_t> OpenSynth(fluid_settings_t* settings) {
  static std::mutex oneAtATime;
  const auto close = [](fluid_synth_t* synth) {
    const std::lock_guard lock(oneAtATime);
    delete_fluid_synth(synth);
  };
  // Declared before the lock, so that when the load below throws, the lock is released first. The
  // deleter takes the same mutex and would otherwise wait for itself.
  std::shared_ptr<fluid_synth_t> synth;
  const std::lock_guard lock(oneAtATime);
  synth.reset(new_fluid_synth(settings), close);
  if (fluid_synth_sfload(synth.get(), kSoundFont, 0) == FLUID_FAILED) {
    throw SourceError(kSoundFont, "cannot be loaded; install timgm6mb-soundfont");
  }
  return synth;
}

Channels PlayInstruments(const Score& score, size_t frames) {
  constexpr int kDrumBank = 128;
  constexpr int kReverbSend = 91;
  // Declared before the synthesizer, and so freed after it: a synthesizer uses its settings for as
  // long as it lives.
  const std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(new_fluid_settings(),
                                                                                     delete_fluid_settings);
  fluid_settings_setnum(settings.get(), "synth.sample-rate", kRate);
  fluid_settings_setnum(settings.get(), "synth.gain", 1);
  fluid_settings_setnum(settings.get(), "synth.reverb.room-size", 0.6);
  fluid_settings_setnum(settings.get(), "synth.reverb.damp", 0.4);
  fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
  fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
  fluid_settings_setint(settings.get(), "synth.reverb.active", score.reverb > 0);
  const std::shared_ptr<fluid_synth_t> synth = OpenSynth(settings.get());
  const int font = fluid_sfont_get_id(fluid_synth_get_sfont(synth.get(), 0));

  std::vector<KeyEvent> events;
  int channel = 0;
  for (const auto& [name, track] : score.tracks) {
    if (fluid_synth_program_select(synth.get(), channel, font, track.drums ? kDrumBank : 0, track.program) !=
        FLUID_OK) {
      throw SourceError(score.where, "has more than 16 tracks");
    }
    // Controllers run from 0 to 127: a reverb of 0.3 sends 38.
    fluid_synth_cc(synth.get(), channel, kReverbSend, static_cast<int>(score.reverb * 127));
    for (const Note& note : track.notes) {
      // On the drum bank a key chooses which drum sounds, so transposing it would swap the drums.
      const int key = note.key + (track.drums ? 0 : score.transpose);
      events.push_back({Frames(note.start), note.velocity, channel, key});
      events.push_back({Frames(note.start + note.length), 0, channel, key});
    }
    ++channel;
  }
  // Merges the tracks into one timeline. playUntil relies on it: a frame earlier than the last
  // would make its unsigned subtraction wrap.
  std::ranges::sort(events);

  Channels stereo(2, Samples(frames));
  size_t done = 0;
  // Renders from where the last call stopped up to the given frame, but not past the buffer.
  // Events beyond the end then render nothing.
  const auto playUntil = [&](size_t frame) {
    const int count = static_cast<int>(std::min(frame, frames) - done);
    fluid_synth_write_float(synth.get(), count, stereo[0].data() + done, 0, 1, stereo[1].data() + done, 0, 1);
    done += count;
  };
  for (const KeyEvent& event : events) {
    playUntil(event.frame);
    // A velocity of 0 counts as lifting the key, so strikes and lifts share this call.
    fluid_synth_noteon(synth.get(), event.channel, event.key, event.velocity);
  }
  playUntil(frames);
  return stereo;
}

void AddGlide(const Glide& glide, int transpose, Samples& samples) {
  constexpr double kDamping = 0.7;
  constexpr double kMaxHertz = kRate / 7.0;  // the filter is stable below this
  // Seeded alike on each call, so a bake can be repeated and both channels get the same noise.
  std::minstd_rand random;
  double phase = 0;
  double low = 0;
  double band = 0;
  double softened = 0;
  const size_t first = Frames(glide.start);
  const size_t count = Frames(glide.length);
  for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / count;
    // Glides by equal ratios, as pitch is heard: from 200 to 800 Hz, halfway is 400. A transpose
    // of 12 doubles it.
    const double hertz = glide.fromHertz * std::pow(glide.toHertz / glide.fromHertz, t) * std::exp2(transpose / 12.0);
    double value = 0;
    if (glide.noise) {
      const double white = 2.0 * random() / std::minstd_rand::max() - 1;
      // Coefficient of a state-variable filter, whose state is low and band; the band output
      // follows the gliding pitch.
      const double tuning = 2 * std::sin(kPi * std::min(hertz, kMaxHertz) / kRate);
      low += tuning * band;
      band += tuning * (white - low - kDamping * band);
      softened += tuning * (band - softened);
      // Swells from nothing and back, loudest about 37% of the way through, where t to the power
      // 0.7 is one half.
      value = softened * std::pow(std::sin(kPi * std::pow(t, 0.7)), 2);
    } else {
      // Summed step by step, because computing it from the time and the current pitch would bend
      // the glide.
      phase += 2 * kPi * hertz / kRate;
      // Rises over the first twentieth, then falls away by a square: a quarter is left at the
      // halfway point.
      value = std::sin(phase) * std::min(1.0, t * 20) * std::pow(1 - t, 2);
    }
    samples[first + i] += static_cast<float>(value * glide.gain);
  }
}

float Peak(const Channels& channels) {
  float peak = 0;
  for (const Samples& samples : channels) {
    for (const float sample : samples) peak = std::max(peak, std::abs(sample));
  }
  return peak;
}

// Keeps a running sum of squares over the last 4410 samples. It divides by the whole window even
// when the sound is shorter, so a steady 0.5 lasting half a window counts as 0.35, not 0.5.
double LoudestRms(const Samples& samples) {
  const size_t window = Frames(kLoudnessWindow);
  double energy = 0;
  double loudest = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    energy += samples[i] * samples[i];
    if (i >= window) energy -= samples[i - window] * samples[i - window];
    loudest = std::max(loudest, energy);
  }
  return std::sqrt(loudest / window);
}

// What rings on after the end is heard at the start, as it would be on a second time through.
void FoldIntoLoop(Channels& channels, size_t frames) {
  for (Samples& samples : channels) {
    // The remainder lets a tail longer than the loop wrap more than once: in a loop of 2 seconds,
    // what sounds at 6.5 is added at 0.5.
    for (size_t i = frames; i < samples.size(); ++i) samples[i % frames] += samples[i];
    samples.resize(frames);
  }
}

void ShapeIntoEffect(Channels& channels) {
  Samples& mono = channels[0];
  std::ranges::transform(mono, channels[1], mono.begin(), std::plus());
  channels.resize(1);
  // Taken from the mix, after the second channel is gone; -48 dB is about 1/250 of the peak.
  const double silence = Peak(channels) * FromDecibels(kSilence);
  while (!mono.empty() && std::abs(mono.back()) < silence) mono.pop_back();
  for (size_t i = 0; i < mono.size(); ++i) {
    const double in = static_cast<double>(i) / Frames(kFadeIn);
    // Falls over the last 30%: of 1000 samples, number 699 still has full level, 849 half, and the
    // last is zero.
    const double out = (mono.size() - 1 - i) / (kFadeOutShare * mono.size());
    mono[i] *= static_cast<float>(std::min({1.0, in, out}));
  }
}

std::string EncodeWav(const Channels& channels, double gain) {
  std::string wav;
  // Writes the lowest byte first. A negative sample wraps when it becomes unsigned, and its low
  // two bytes are the two's complement that the format wants.
  const auto put = [&wav](size_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>(value >> (8 * i));
  };
  const size_t frameBytes = channels.size() * sizeof(int16_t);
  const size_t dataBytes = channels[0].size() * frameBytes;
  wav += "RIFF";
  put(36 + dataBytes, 4);
  wav += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(channels.size(), 2);
  put(kRate, 4);
  put(kRate * frameBytes, 4);
  put(frameBytes, 2);
  put(16, 2);
  wav += "data";
  put(dataBytes, 4);
  for (size_t i = 0; i < channels[0].size(); ++i) {
    for (const Samples& samples : channels) put(std::lround(samples[i] * gain * INT16_MAX), 2);
  }
  return wav;
}

}  // namespace

std::string RenderWav(const Score& score) {
  double written = 0;
  for (const auto& [name, track] : score.tracks) written = std::max(written, track.end);
  // FoldIntoLoop takes a remainder by this length, so it must not be zero.
  if (score.loop && Frames(written) == 0) throw SourceError(score.where, "a loop needs notes");

  Channels channels = PlayInstruments(score, Frames(score.loop ? written + kLoopTail : score.maxLength));
  for (Samples& samples : channels) {
    for (const Glide& glide : score.glides) AddGlide(glide, score.transpose, samples);
  }
  // Checked before the gain is worked out, which divides by the peak and the loudness.
  if (Peak(channels) < FromDecibels(-80)) throw SourceError(score.where, "is silent");
  if (score.loop) {
    FoldIntoLoop(channels, Frames(written));
  } else {
    ShapeIntoEffect(channels);
  }
  const double wanted = FromDecibels(kLoudness + score.level) / LoudestRms(channels[0]);
  // The smaller gain wins, so a sharp sound may end up quieter than asked. With a loudness of 0.05
  // and a peak of 0.5, level 0 asks for 2.24, but the ceiling allows 1.59.
  return EncodeWav(channels, std::min(wanted, FromDecibels(kPeakCeiling) / Peak(channels)));
}

}  // namespace zembrel::bake
