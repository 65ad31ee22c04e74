#pragma once

#include <array>
#include <vector>

#include "engine/audio/sound_file.h"

namespace zembrel {

// Reads the next `frames` of the file into an OpenAL buffer. False when none are left.
bool FillBuffer(unsigned buffer, SoundFile& file, std::int64_t frames);

// Feeds a long sound to an OpenAL source a little at a time, so that music is never in memory as a whole. The source
// must not loop by itself, and must outlive this.
class SoundStream {
 public:
  // Queues the beginning. The caller starts the source.
  SoundStream(SoundFile file, unsigned source, bool loop);
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;
  // Stops the source and leaves it without buffers.
  ~SoundStream();

  void SetLoop(bool value) { loop = value; }
  // Replaces what has been played, and starts the source again if it ran dry. False once the sound is over.
  bool Refill();

 private:
  static constexpr int kBufferCount = 4;

  void QueueIdleBuffers();

  SoundFile file;
  unsigned source;
  bool loop;
  std::array<unsigned, kBufferCount> buffers{};
  std::vector<unsigned> idle;
};

}  // namespace zembrel
