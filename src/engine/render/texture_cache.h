#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/opaque_texels.h"

namespace zembrel {

class DrawList;
class Texture;

// The graphics driver's copies of textures. Needs a current context for as long as it lives.
class TextureCache {
 public:
  struct Options {
    size_t budgetBytes;  // the copies may take this much, or as much as one frame draws
    // Blending two mipmap levels is smoother, at twice the work. Without it, a page that is only drawn at half its size
    // or less never shows its largest level, and is kept without: in a quarter of the room.
    bool blendMipmaps;
  };

  explicit TextureCache(Options options) : options(options) {}
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // Uploads what the list needs, after freeing the copies of textures that are gone and, while it is over the budget,
  // those that have been unused longest. A file that cannot be read is logged and drawn blank.
  void Prepare(const DrawList& list, float pixelsPerUnit);
  // The texture must be one of the list prepared last.
  void Bind(const Texture& texture, int unit) const;
  // Texels of the driver's copy of the texture, which may be half the texture's own; the texture must be one of the
  // list prepared last.
  Vec2Int CopySize(const Texture& texture) const;
  // Whether linear filtering of the copy's largest level gives an opaque texel at every texture coordinate within the
  // area (clamped to the edge, as the copies are); the texture must be one of the list prepared last.
  bool SamplesOpaque(const Texture& texture, Rect uv) const;

  size_t Bytes() const;

 private:
  struct Entry {
    std::weak_ptr<const Texture> source;
    unsigned name = 0;  // 0 until it is uploaded
    bool halved = false;
    size_t uploadedWrites = 0;
    size_t bytes = 0;
    uint64_t lastFrame = 0;
    OpaqueTexels opaque;  // of the largest level, for pictures
  };

  void Reserve(const Texture& texture, bool halfWillDo);
  void MakeRoom();
  // Starts reading the files of the pages that this frame copies for the first time, each on a thread of its own, when
  // there are several: the copies then wait for the slowest read rather than for all of them in turn. Held until the
  // pages are copied.
  std::vector<std::shared_ptr<const void>> ReadNewPagesTogether() const;
  void Create(const Texture& texture, Entry& entry) const;

  Options options;
  std::unordered_map<const Texture*, Entry> entries;
  uint64_t frame = 0;
};

}  // namespace zembrel
