#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace zembrel {

// An open sound file.
class SoundFile {
 public:
  // Throws an `Error` unless the file is a mono or stereo sound of at most 384,000 samples a second.
  explicit SoundFile(const std::filesystem::path& file);

  int Channels() const { return channels; }
  int SampleRate() const { return sampleRate; }
  float Seconds() const { return static_cast<float>(frames) / static_cast<float>(sampleRate); }
  std::int64_t Frames() const { return frames; }
  // The next `count` frames, or as many as are left, with their channels interleaved.
  std::vector<std::int16_t> ReadSamples(std::int64_t count);
  void Rewind();

 private:
  std::shared_ptr<void> handle;
  int channels = 0;
  int sampleRate = 0;
  std::int64_t frames = 0;
};

}  // namespace zembrel
