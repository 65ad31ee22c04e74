// Feeds arbitrary files of a downloaded bundle to what reads them: its manifest, its atlas, its pictures, its sounds,
// its models and its skeletons. The input is the file's name in the bundle, a line, and its bytes. An exception other
// than the Error that each reader promises is a fault, and so are a manifest that names a file outside the bundle, a
// sprite outside its page, a picture whose pixels are not its size, a sound that cannot say how long it lasts and a
// model that is not written again as it was read, and a skeleton whose bones, slots or keys are out of order.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/assets/assets.h"
#include "engine/assets/bitmap.h"
#include "engine/assets/texture.h"
#include "engine/audio/sound_file.h"
#include "engine/core/errors.h"
#include "engine/mesh/model_file.h"
#include "engine/sprites/skeleton_data.h"
#include "fuzz/lines.h"
#include "platform/bundles/bundle_manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace zembrel;

void Check(bool holds) {
  if (!holds) std::abort();
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / ("bundle-fuzzer-" + std::to_string(getpid()));
    fs::create_directories(made);
    return made;
  }();
  static const struct Cleanup {
    ~Cleanup() { fs::remove_all(folder); }
  } cleanup;
  return folder;
}

fs::path Put(std::string_view name, std::string_view bytes) {
  const fs::path file = Folder() / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return file;
}

void TryManifest(std::string_view text) {
  platform::BundleManifest manifest;
  try {
    manifest = platform::BundleManifest::Parse(text);
  } catch (const Error&) {
    return;
  }
  for (const auto& file : manifest.files) {
    const fs::path path = fs::path(file.path).lexically_normal();
    Check(path.is_relative() && !path.empty() && *path.begin() != ".." && path != ".");
  }
}

void TryAtlas(std::string_view text) {
  Put("sprites.json", text);
  std::optional<Assets> assets;
  try {
    assets.emplace(Folder());
  } catch (const DataError&) {
    return;
  }
  for (const std::string& name : assets->SpriteNames()) {
    const Sprite sprite = assets->GetSprite(name);
    for (const Vec2& corner : {sprite.Uv({0, 0}), sprite.Uv({1, 1})}) {
      Check(corner.x >= 0 && corner.x <= 1 && corner.y >= 0 && corner.y <= 1);
    }
  }
}

void TryPicture(std::string_view bytes) {
  Bitmap bitmap;
  try {
    bitmap = LoadPng(Put("picture.png", bytes));
  } catch (const Error&) {
    return;
  }
  Check(bitmap.width > 0 && bitmap.height > 0);
  Check(bitmap.pixels.size() == static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height));
}

// As a stream of it is played: half a second at a time.
void TrySound(std::string_view bytes) {
  std::optional<SoundFile> sound;
  try {
    sound.emplace(Put("sound.wav", bytes));
  } catch (const Error&) {
    return;
  }
  Check(sound->Channels() == 1 || sound->Channels() == 2);
  Check(std::isfinite(sound->Seconds()) && sound->Seconds() >= 0);
  const auto frames = static_cast<int64_t>(static_cast<float>(sound->SampleRate()) * 0.5f);
  for (int buffer = 0; buffer < 3; ++buffer) {
    Check(std::ssize(sound->ReadSamples(frames)) <= frames * sound->Channels());
  }
}

void TryModel(std::string_view bytes) {
  Model model;
  try {
    model = DecodeModel(bytes, "model.mesh");
  } catch (const DataError&) {
    return;
  }
  Check(EncodeModel(model) == bytes);
}

// Every sprite that a skeleton names is there.
Sprite AnySprite(std::string_view name) {
  static const Sprite sprite = Sprite::FromBitmap("any", Bitmap(4, 4));
  return sprite;
}

void TrySkeleton(std::string_view text, const std::string& name) {
  std::shared_ptr<const SkeletonData> skeleton;
  try {
    skeleton = SkeletonData::Parse(text, name, AnySprite);
  } catch (const DataError&) {
    return;
  }
  for (size_t bone = 0; bone < skeleton->bones.size(); ++bone) {
    Check(skeleton->bones[bone].parent < static_cast<int>(bone));
  }
  for (const SkeletonData::Slot& slot : skeleton->slots) {
    Check(slot.bone >= 0 && slot.bone < std::ssize(skeleton->bones));
  }
  for (const SkeletonData::Animation& animation : skeleton->animations) {
    for (const SkeletonData::Timeline& timeline : animation.timelines) {
      Check(!timeline.keys.empty() && timeline.keys.back().time <= animation.duration);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  std::string_view input(bytes, size);
  const std::string_view name = fuzz::NextLine(input);
  if (name.ends_with(platform::BundleManifest::kFileName)) {
    TryManifest(input);
  } else if (name.ends_with("sprites.json")) {
    TryAtlas(input);
  } else if (name.ends_with(".png")) {
    TryPicture(input);
  } else if (name.ends_with(".wav")) {
    TrySound(input);
  } else if (name.ends_with(".mesh")) {
    TryModel(input);
  } else if (name.starts_with("data/skeletons/")) {
    TrySkeleton(input, std::string(name));
  }
  return 0;
}
