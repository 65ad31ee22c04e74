#include "engine/audio/sound_file.h"

#include <sndfile.h>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

// The fastest rate in use. A stream's buffers hold a fixed time, so a header that claims more would have each of them
// take gigabytes.
constexpr int kFastestSampleRate = 384'000;

}  // namespace

SoundFile::SoundFile(const std::filesystem::path& file) {
  SF_INFO info{};
  SNDFILE* opened = sf_open(file.c_str(), SFM_READ, &info);
  if (opened == nullptr) {
    throw Error(fmt::format("cannot read the sound {}: {}", file.string(), sf_strerror(nullptr)));
  }
  handle = std::shared_ptr<SNDFILE>(opened, sf_close);
  if (info.channels > 2) {
    throw Error(fmt::format("the sound {} has {} channels; at most two can be played", file.string(), info.channels));
  }
  if (info.samplerate < 1 || info.samplerate > kFastestSampleRate) {
    throw Error(fmt::format("the sound {} has {} samples a second; it can have 1 to {}", file.string(), info.samplerate,
                            kFastestSampleRate));
  }
  channels = info.channels;
  sampleRate = info.samplerate;
  frames = info.frames;
}

std::vector<std::int16_t> SoundFile::ReadSamples(std::int64_t count) {
  std::vector<std::int16_t> samples(count * channels);
  samples.resize(sf_readf_short(static_cast<SNDFILE*>(handle.get()), samples.data(), count) * channels);
  return samples;
}

void SoundFile::Rewind() { sf_seek(static_cast<SNDFILE*>(handle.get()), 0, SEEK_SET); }

}  // namespace zembrel
