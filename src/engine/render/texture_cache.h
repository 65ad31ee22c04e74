#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace zembrel {

class DrawList;
class Texture;

// The graphics driver's copies of textures. Needs a current context for as long as it lives.
class TextureCache {
 public:
  struct Options {
    size_t budgetBytes;  // the copies may take this much, or as much as one frame draws
    bool blendMipmaps;   // smoother, at twice the work
  };

  explicit TextureCache(Options options) : options(options) {}
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // Uploads what the list needs, after freeing the copies of textures that are gone and, while it is over the budget,
  // those that have been unused longest. A file that cannot be read is logged and drawn blank.
  void Prepare(const DrawList& list);
  // The texture must be one of the list prepared last.
  void Bind(const Texture& texture, int unit) const;

  size_t Bytes() const { return bytes; }

 private:
  struct Entry {
    std::weak_ptr<const Texture> source;
    unsigned name = 0;  // 0 until it is uploaded
    size_t uploadedWrites = 0;
    size_t bytes = 0;
    uint64_t lastFrame = 0;
  };
  using Entries = std::unordered_map<const Texture*, Entry>;

  void Reserve(const Texture& texture);
  void MakeRoom();
  Entries::iterator Free(Entries::iterator entry);
  void Create(const Texture& texture, Entry& entry) const;

  Options options;
  Entries entries;
  size_t bytes = 0;
  uint64_t frame = 0;
};

}  // namespace zembrel
