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
enum class TextureKind : uint8_t;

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
  // those that have been unused longest. A file that cannot be read is logged and drawn blank. `pixelsPerUnit` is the
  // framebuffer's pixels to a unit of the list's screen.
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
  // Makes and binds an empty texture of that kind, size and number of levels, stored and sampled as the cache's
  // copies are; the caller deletes it. The renderer's warm-up draws with such pages, so that they meet the driver as
  // the copies will.
  unsigned MakePage(TextureKind kind, Vec2Int size, int levels) const;
  // How many pages' files a frame reads at once: as many as the cores that this process may run on, and at least two.
  static int ReadsAtOnce();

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
  // Reads the files of the pages that a frame copies for the first time, when there are several, each on a thread of
  // its own: the copies then wait for the slowest of a few reads rather than for all of them in turn. A read holds its
  // page's pixels, four bytes a texel, until the page is copied, so only as many are under way as the processor has
  // cores to run them, and each page's read is let go once it is copied.
  class NewPageReads {
   public:
    // The pages in the order in which they will be copied.
    explicit NewPageReads(std::vector<const Texture*> pages);
    // The page must be the next one in that order; another texture is let by.
    void Copied(const Texture& page);

   private:
    std::vector<const Texture*> pages;
    std::vector<std::shared_ptr<const void>> reads;
    size_t copied = 0;
  };

  std::vector<const Texture*> NewPagesInFiles() const;
  void Create(const Texture& texture, Entry& entry) const;
  // Of a texture that is still alive, or one that has gone.
  static void Delete(const Entry& entry);

  Options options;
  std::unordered_map<const Texture*, Entry> entries;
  uint64_t frame = 0;
};

}  // namespace zembrel
