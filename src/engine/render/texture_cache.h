#pragma once

#include <memory>
#include <unordered_map>

namespace zembrel {

class Texture;

// The graphics driver's copies of textures. Needs a current context for as long as it lives.
class TextureCache {
 public:
  // Blending two mipmap levels is smoother, and doubles the work of a software renderer.
  explicit TextureCache(bool blendMipmaps) : blendMipmaps(blendMipmaps) {}
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // Uploads what is new and binds the texture to a unit. A file that cannot be read is logged once and drawn blank.
  void Bind(const Texture& texture, int unit);
  // Frees the copies of textures that no longer exist. Call before a frame's first Bind.
  void Collect();

 private:
  struct Entry {
    std::weak_ptr<const Texture> source;
    unsigned name = 0;
    size_t uploadedWrites = 0;
  };

  void Create(const Texture& texture, Entry& entry) const;

  bool blendMipmaps;
  std::unordered_map<const Texture*, Entry> entries;
};

}  // namespace zembrel
