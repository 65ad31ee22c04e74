/*
 * Looks sounds up by name and keeps each clip it opens in a shared map under its file's path. A
 * name that is asked for again therefore gives a handle to the same data, and that is what makes
 * the two handles equal: they compare by pointer.
 */
#include "engine/audio/audio_clip.h"

#include "engine/assets/assets.h"
#include "engine/audio/sound_file.h"
#include "engine/core/errors.h"
#include "engine/core/shared.h"

namespace zembrel {
namespace {

struct OpenedClips {
  std::map<std::filesystem::path, AudioClip> byFile;
};

}  // namespace

AudioClip::AudioClip(const std::filesystem::path& file)
    : data(std::make_shared<const Data>(Data{file, SoundFile(file).Seconds()})) {}

AudioClip FindClip(std::string_view name) {
  const Assets& assets = Shared<Assets>();
  const std::string asset = fmt::format("sound/{}.wav", name);
  if (!assets.Has(asset)) {
    return {};
  }
  const std::filesystem::path file = assets.PathOf(asset);
  // The header is read only when the path is new. If that throws, nothing is stored, and the next
  // call tries again.
  return Shared<OpenedClips>().byFile.try_emplace(file, file).first->second;
}

AudioClip GetClip(std::string_view name) {
  if (AudioClip clip = FindClip(name)) {
    return clip;
  }
  throw KeyNotFound(fmt::format("there is no sound named '{}'", name));
}

void ParseField(std::string_view text, AudioClip& value) { value = text.empty() ? AudioClip() : GetClip(text); }

}  // namespace zembrel
