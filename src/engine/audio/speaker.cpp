/*
 * Makes voices audible through OpenAL. Every voice that sounds has a channel with a source of its
 * own, and a channel whose sound is over is used again before a new one is made. Short clips are
 * read whole into a buffer that is kept per clip; long ones get a stream, which falls silent
 * unless Update keeps refilling it.
 */
#include "engine/audio/speaker.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine/audio/sound_stream.h"
#include "engine/core/log.h"

namespace zembrel {
namespace {

constexpr std::size_t kMaxChannels = 64;
constexpr float kMaxGain = 8;
// Shorter sounds are read once and kept.
constexpr float kStreamedFromSeconds = 10;

class OpenAlSpeaker final : public Speaker {
 public:
  OpenAlSpeaker(ALCdevice* device, ALCcontext* context) : device(device), context(context) {
    alcMakeContextCurrent(context);
    // Turns off the fading of sounds by distance, which leaves loudness to the gain.
    alDistanceModel(AL_NONE);
  }

  ~OpenAlSpeaker() override {
    // Streams go first, because they still use their source, and sources go before the buffers
    // attached to them. All of it needs the context to be current.
    for (Channel& channel : channels) {
      channel.stream.reset();
      alDeleteSources(1, &channel.source);
    }
    for (const auto& [clip, buffer] : buffers) {
      alDeleteBuffers(1, &buffer);
    }
    // A context must not be current when it is destroyed, and the device can close only after its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  void Start(VoiceId voice, const AudioClip& clip, const VoiceSettings& settings) override {
    Channel* channel = FreeChannel();
    if (channel == nullptr) {
      return;
    }
    if (clip.Length() >= kStreamedFromSeconds) {
      channel->stream = std::make_unique<SoundStream>(SoundFile(clip.File()), channel->source, settings.loop);
    } else {
      // Only a source that is new or stopped takes another buffer, which is what FreeChannel hands
      // out.
      alSourcei(channel->source, AL_BUFFER, static_cast<ALint>(BufferOf(clip)));
    }
    // Set only after the sound has been opened: a file that throws leaves the channel idle, for
    // another voice to take.
    channel->voice = voice;
    Apply(*channel, settings);
    alSourcePlay(channel->source);
    // Pausing has no effect on a source that is not playing, so a voice that begins paused is
    // started first and held here.
    Adjust(voice, settings);
  }

  void Adjust(VoiceId voice, const VoiceSettings& settings) override {
    if (Channel* channel = ChannelOf(voice)) {
      Apply(*channel, settings);
      if (settings.paused) {
        alSourcePause(channel->source);
      } else if (StateOf(*channel) == AL_PAUSED) {
        // Only a paused source is played. One that is sounding would jump back to its start, and
        // one that has ended would sound again.
        alSourcePlay(channel->source);
      }
    }
  }

  void Stop(VoiceId voice) override {
    if (Channel* channel = ChannelOf(voice)) {
      alSourceStop(channel->source);
      channel->stream.reset();
    }
  }

  void Update() override {
    for (Channel& channel : channels) {
      // A paused channel is passed over, since Refill would start a source that ran dry. Once the
      // voice resumes, the next update does so.
      if (channel.stream && !channel.paused && !channel.stream->Refill()) {
        channel.stream.reset();
      }
    }
  }

 private:
  struct Channel {
    ALuint source = 0;
    // Stays after the sound has ended, until another voice takes the channel.
    VoiceId voice = 0;
    // The pause last asked for. The source's own state may differ, as one that ran dry just before
    // cannot be paused.
    bool paused = false;
    std::unique_ptr<SoundStream> stream;
  };

  static ALint StateOf(const Channel& channel) {
    ALint state = AL_STOPPED;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    return state;
  }

  // A new source has never played, if its first sound could not be read.
  static bool IsIdle(const Channel& channel) {
    const ALint state = StateOf(channel);
    // A stream that ran dry also reads as stopped, but its channel is still taken.
    return !channel.stream && (state == AL_STOPPED || state == AL_INITIAL);
  }

  static void Apply(Channel& channel, const VoiceSettings& settings) {
    alSourcef(channel.source, AL_GAIN, settings.gain);
    alSourcef(channel.source, AL_PITCH, settings.pitch);
    // A streaming source must not loop by itself: its buffers would never count as played. The
    // stream rewinds its file instead.
    alSourcei(channel.source, AL_LOOPING, settings.loop && !channel.stream ? AL_TRUE : AL_FALSE);
    channel.paused = settings.paused;
    if (channel.stream) {
      channel.stream->SetLoop(settings.loop);
    }
  }

  Channel* ChannelOf(VoiceId voice) {
    const auto found = std::ranges::find(channels, voice, &Channel::voice);
    return found == channels.end() ? nullptr : &*found;
  }

  // Nothing when every channel is sounding; one more voice among so many would not be heard.
  Channel* FreeChannel() {
    if (const auto idle = std::ranges::find_if(channels, IsIdle); idle != channels.end()) {
      return &*idle;
    }
    if (channels.size() == kMaxChannels) {
      return nullptr;
    }
    // Growing the vector moves the channels, so a pointer to one holds only until the next channel
    // is added.
    Channel& channel = channels.emplace_back();
    alGenSources(1, &channel.source);
    // Sources are limited to a gain of 1 by default. With this, 3 stays 3 and 10 is held to 8.
    alSourcef(channel.source, AL_MAX_GAIN, kMaxGain);
    return &channel;
  }

  ALuint BufferOf(const AudioClip& clip) {
    if (const auto found = buffers.find(clip); found != buffers.end()) {
      return found->second;
    }
    // Opened before the map gets its entry, so that a file which cannot be read leaves no empty
    // buffer to be found later.
    SoundFile file(clip.File());
    ALuint& buffer = buffers[clip];
    alGenBuffers(1, &buffer);
    FillBuffer(buffer, file, file.Frames());
    return buffer;
  }

  ALCdevice* device;
  ALCcontext* context;
  std::vector<Channel> channels;
  std::map<AudioClip, ALuint> buffers;
};

// Each sound system that is tried and found missing complains at length on standard error; one warning is enough.
ALCdevice* OpenDeviceQuietly() {
  // Keeps the real standard error while its descriptor points elsewhere; it is put back as soon as
  // the attempt returns, with or without a device.
  const int realErrors = dup(STDERR_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(nowhere, STDERR_FILENO);
  ALCdevice* device = alcOpenDevice(nullptr);
  dup2(realErrors, STDERR_FILENO);
  close(nowhere);
  close(realErrors);
  return device;
}

}  // namespace

std::unique_ptr<Speaker> OpenSpeaker() {
  if (ALCdevice* device = OpenDeviceQuietly()) {
    // The game plays no effects, and each of the voices that OpenAL prepares would keep room for two sends to them.
    constexpr std::array<ALCint, 3> kNoEffectSends = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    // The attributes are pairs of name and value up to a closing 0: the first 0 is the number of
    // sends, the second ends the list.
    if (ALCcontext* context = alcCreateContext(device, kNoEffectSends.data())) {
      return std::make_unique<OpenAlSpeaker>(device, context);
    }
    // Without a context no speaker takes over the device, so it is closed here.
    alcCloseDevice(device);
  }
  LogWarning("no sound device was found; playing without sound");
  return nullptr;
}

}  // namespace zembrel
