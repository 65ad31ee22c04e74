#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zembrel {

// A baked sound: a handle that is cheap to copy and tests false when it is "no clip". In a template it is written as
// its name. Two handles to one sound are equal, and they can be keys.
class AudioClip {
 public:
  AudioClip() = default;
  // Reads only the file's header. Throws an `Error` when it is no sound.
  explicit AudioClip(const std::filesystem::path& file);

  explicit operator bool() const { return data != nullptr; }
  auto operator<=>(const AudioClip&) const = default;

  // "No clip" has no name and no length.
  std::string Name() const { return File().stem().string(); }
  // In seconds, at pitch 1.
  float Length() const { return data ? data->length : 0; }
  std::filesystem::path File() const { return data ? data->file : std::filesystem::path(); }

 private:
  struct Data {
    std::filesystem::path file;
    float length = 0;
  };

  std::shared_ptr<const Data> data;
};

// The sound "sound/<name>.wav" of the mounted assets. Where there is none, one gives "no clip" and the other throws
// `KeyNotFound`.
AudioClip FindClip(std::string_view name);
AudioClip GetClip(std::string_view name);

void ParseField(std::string_view text, AudioClip& value);

}  // namespace zembrel
