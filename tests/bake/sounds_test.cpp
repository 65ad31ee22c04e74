/*
 * Measures the baked sounds: their peak and loudness, whether effects start and end near zero, and
 * whether the music can loop without a break. Load keeps the first channel and takes two channels
 * as the mark of music; Decibels and Levels turn its samples into levels that the two tests
 * compare.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numeric>
#include <span>

#include "bake/asset_files.h"

namespace zembrel {
namespace {

constexpr int kRate = 44100;

struct Sound {
  std::vector<float> left;
  bool isMusic = false;
};

Sound Load(const std::filesystem::path& file) {
  SF_INFO info{};
  const std::unique_ptr<SNDFILE, decltype(&sf_close)> in(sf_open(file.c_str(), SFM_READ, &info), sf_close);
  if (!in || info.samplerate != kRate) throw std::runtime_error(file.string() + " is not a 44.1 kHz sound");
  std::vector<float> frames(info.frames * info.channels);
  sf_readf_float(in.get(), frames.data(), info.frames);
  Sound sound{std::vector<float>(info.frames), info.channels == 2};
  for (size_t i = 0; i < sound.left.size(); ++i) sound.left[i] = frames[i * info.channels];
  return sound;
}

double Decibels(std::span<const float> samples, size_t window) {
  // This is the mean square against a full scale of 1: a steady 0.1 gives -20, silence minus
  // infinity. Dividing by the window, not by the number of samples given, makes a short tail count
  // as if silence filled it up.
  return 10 * std::log10(std::inner_product(samples.begin(), samples.end(), samples.begin(), 0.0) / window);
}

// The level of each tenth of a second, in steps of half that.
std::vector<double> Levels(std::span<const float> samples) {
  constexpr size_t kWindow = kRate / 10;
  std::vector<double> levels;
  for (size_t i = 0; i < samples.size(); i += kWindow / 2) {
    levels.push_back(Decibels(samples.subspan(i, std::min(kWindow, samples.size() - i)), kWindow));
  }
  return levels;
}

TEST(Sounds, AreEvenlyLoudAndNeitherClipNorClick) {
  for (const auto& file : FilesUnder(AssetFolder(), ".wav")) {
    SCOPED_TRACE(file.filename());
    const Sound sound = Load(file);
    const auto [low, high] = std::ranges::minmax(sound.left);
    EXPECT_LT(std::max(-low, high), 0.85);
    const double loudest = std::ranges::max(Levels(sound.left));
    EXPECT_LT(loudest, -16);
    // Ticks are quieter on purpose: many of them sound at once.
    EXPECT_GT(loudest, sound.left.size() < kRate / 4 ? -36 : -28);
    if (sound.isMusic) continue;
    EXPECT_NEAR(sound.left.front(), 0, 0.001);
    EXPECT_NEAR(sound.left.back(), 0, 0.001);
  }
}

TEST(Sounds, MusicIsLongAndJoinsWithoutASeam) {
  const std::vector<float> music = Load(AssetFolder() / "sound/ZembrelClassicBGM.wav").left;
  ASSERT_GE(music.size(), 45U * kRate);

  // The wave bends no more across the join than it does in the 10 ms before it.
  const auto bendAt = [&](size_t i) {
    // Both i and i + 1 wrap but i - 1 does not, so i must be at least 1. At size() - 1 and at
    // size() the three samples span the join.
    return std::abs(music[(i + 1) % music.size()] - 2 * music[i % music.size()] + music[i - 1]);
  };
  float usualBend = 0;
  // Stops before the last sample, whose bend already reaches across the join.
  for (size_t i = music.size() - kRate / 100; i < music.size() - 1; ++i) usualBend = std::max(usualBend, bendAt(i));
  EXPECT_LE(std::max(bendAt(music.size() - 1), bendAt(music.size())), 1.5F * usualBend);

  // The last tenth of a second is kept out here and measured against the quietest level below.
  const auto [quietest, loudest] = std::ranges::minmax(Levels(std::span(music).first(music.size() - kRate / 10)));
  EXPECT_LT(loudest - quietest, 24) << "the music has a gap";
  EXPECT_GT(Decibels(std::span(music).last(kRate / 10), kRate / 10), quietest - 3) << "the music fades before it joins";
}

}  // namespace
}  // namespace zembrel
