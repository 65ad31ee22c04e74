#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace zembrel {

class Texture;

// The graphics driver's copies of textures. Needs a current context for as long as it lives. A software renderer keeps
// them in the game's own memory, so those that have not been drawn lately make room for others.
class TextureCache {
 public:
  // The copies may take this much, or as much as one frame draws.
  static constexpr size_t kBudgetBytes = 28 << 20;

  // Blending two mipmap levels is smoother, and doubles the work of a software renderer.
  explicit TextureCache(bool blendMipmaps) : blendMipmaps(blendMipmaps) {}
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // Uploads what is new and binds the texture to a unit. A file that cannot be read is logged and drawn blank.
  void Bind(const Texture& texture, int unit);
  // Frees the copies of textures that no longer exist. Call before a frame's first Bind.
  void BeginFrame();
  // Frees what is over the budget, the longest unused first.
  void EndFrame();

  size_t Bytes() const { return bytes; }

 private:
  struct Entry {
    std::weak_ptr<const Texture> source;
    unsigned name = 0;
    size_t uploadedWrites = 0;
    size_t bytes = 0;
    uint64_t lastFrame = 0;
  };
  using Entries = std::unordered_map<const Texture*, Entry>;

  void Create(const Texture& texture, Entry& entry);
  Entries::iterator Free(Entries::iterator entry);

  bool blendMipmaps;
  Entries entries;
  size_t bytes = 0;
  uint64_t frame = 0;
};

}  // namespace zembrel
