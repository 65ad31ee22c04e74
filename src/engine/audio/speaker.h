#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"

namespace zembrel {

using VoiceId = std::uint64_t;

struct VoiceSettings {
  float gain = 1;  // may exceed 1
  float pitch = 1;
  bool loop = false;
  bool paused = false;

  bool operator==(const VoiceSettings&) const = default;
};

// Makes voices audible. It decides nothing: what is playing is known on the game's clock, with or without one.
class Speaker {
 public:
  virtual ~Speaker() = default;

  virtual void Start(VoiceId voice, const AudioClip& clip, const VoiceSettings& settings) = 0;
  // Both ignore a voice that has ended.
  virtual void Adjust(VoiceId voice, const VoiceSettings& settings) = 0;
  virtual void Stop(VoiceId voice) = 0;
  // Keeps long sounds going. Call every frame.
  virtual void Update() = 0;
};

// The default sound device, or nothing (and a warning in the log) when there is none.
std::unique_ptr<Speaker> OpenSpeaker();

}  // namespace zembrel
