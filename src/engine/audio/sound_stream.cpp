/*
 * Streams a file through a few half-second buffers that go round between the source's queue and
 * the idle list. Refill takes back what has been played, and QueueIdleBuffers fills it with the
 * next frames and queues it again. The sound is over once every buffer is idle.
 */
#include "engine/audio/sound_stream.h"

#include <AL/al.h>

namespace zembrel {
namespace {

constexpr float kBufferSeconds = 0.5f;

ALint Read(ALuint source, ALenum property) {
  ALint value = 0;
  alGetSourcei(source, property, &value);
  return value;
}

}  // namespace

bool FillBuffer(unsigned buffer, SoundFile& file, std::int64_t frames) {
  const std::vector<std::int16_t> samples = file.ReadSamples(frames);
  if (samples.empty()) return false;
  alBufferData(buffer, file.Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
               static_cast<ALsizei>(std::span(samples).size_bytes()), file.SampleRate());
  return true;
}

SoundStream::SoundStream(SoundFile file, unsigned source, bool loop)
    : file(std::move(file)), source(source), loop(loop) {
  alGenBuffers(kBufferCount, buffers.data());
  idle.assign(buffers.begin(), buffers.end());
  // A source that still has a single buffer attached accepts no queue.
  alSourcei(source, AL_BUFFER, AL_NONE);
  QueueIdleBuffers();
}

SoundStream::~SoundStream() {
  alSourceStop(source);
  // OpenAL does not delete a buffer that a source still holds.
  alSourcei(source, AL_BUFFER, AL_NONE);
  alDeleteBuffers(kBufferCount, buffers.data());
}

bool SoundStream::Refill() {
  // Asked first: a source that stops during the refill still has played buffers queued, and would repeat them.
  const bool ranDry = Read(source, AL_SOURCE_STATE) == AL_STOPPED;
  for (int played = Read(source, AL_BUFFERS_PROCESSED); played > 0; --played) {
    // OpenAL writes the name of the buffer it releases into the new entry.
    alSourceUnqueueBuffers(source, 1, &idle.emplace_back());
  }
  QueueIdleBuffers();
  if (idle.size() == buffers.size()) return false;
  if (ranDry) alSourcePlay(source);
  return true;
}

void SoundStream::QueueIdleBuffers() {
  // At 44,100 samples a second this is 22,050 frames, so four buffers hold two seconds.
  const auto frames = static_cast<std::int64_t>(file.SampleRate() * kBufferSeconds);
  for (; !idle.empty(); idle.pop_back()) {
    if (!FillBuffer(idle.back(), file, frames)) {
      if (!loop) return;
      file.Rewind();
      // If even the start of the file gives nothing, the buffer stays idle and Refill can report
      // the end.
      if (!FillBuffer(idle.back(), file, frames)) return;
    }
    alSourceQueueBuffers(source, 1, &idle.back());
  }
}

}  // namespace zembrel
