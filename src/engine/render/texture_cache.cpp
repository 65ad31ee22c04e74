/*
 * Keeps copies of textures in graphics memory for the draw lists that use them, within a budget.
 * Prepare comes first in a frame: it drops copies whose texture is gone, reserves an entry for
 * each texture in the list, evicts old ones, and only then creates or updates copies. Bind,
 * CopySize and SamplesOpaque look a texture up and throw if it has no entry, so they rely on that
 * call. A page shown small enough may be held at half size, which the entry records and the size
 * calculations follow. All of the uploading, binding and deleting needs the GL context to be
 * current.
 */
#include "engine/render/texture_cache.h"

#include <epoxy/gl.h>
#include <sched.h>

#include <bit>

#include "engine/assets/texture.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/render/draw_list.h"

namespace zembrel {
namespace {

// Atlas neighbours would bleed into each other beyond this many.
constexpr int kMipLevels = 4;
// From here on the shaders, with their bias, sample the second level or a smaller one.
constexpr float kHalvedFromTexelsPerPixel = 1.87f;
// How far the texels per pixel along the two sides may differ before a quad counts as pulled out
// of shape: 1.5 and 1.45 are in shape, 1.5 and 0.5 are not.
constexpr float kOutOfShape = 1.05f;

// Whether the run shows its page at about half size or less. A quad that is pulled out of shape is the smooth middle of
// a sliced picture, and needs no more detail than the corners around it. A quad flat along a side, such as a picture
// scaled to nothing as it shrinks away or pops in, colours no pixel and needs none. Sides are measured in the
// framebuffer's pixels, where the pass puts them; a quad with a corner at or behind the eye keeps the whole page.
bool IsShrunk(const DrawList& list, const DrawList::Run& run, const DrawList::Pass& pass, float pixelsPerUnit) {
  // A 200-texel square shown on 100 pixels has 2 texels a pixel and counts as shrunk; shown on 150
  // pixels it has 1.33 both ways, and that one quad keeps the whole page. A run whose visible
  // quads are all stretched and detailed less than the limit keeps it too, as none of them is
  // shrunk.
  const Vec2 page(run.texture->Width(), run.texture->Height());
  const auto texelsAlong = [&](const DrawList::Vertex& from, const DrawList::Vertex& to) {
    return glm::length((to.uv - from.uv) * page);
  };
  bool anyShrunk = false;
  bool anyShown = false;
  for (int quad = run.firstQuad; quad < run.firstQuad + run.quadCount; ++quad) {
    const std::optional<std::array<Vec2, 4>> shown = list.ShownCorners(quad, pass);
    if (!shown) return false;
    const auto corners = list.Vertices().subspan(quad * 4);
    const float across = glm::distance((*shown)[0], (*shown)[1]) * pixelsPerUnit;
    const float down = glm::distance((*shown)[1], (*shown)[2]) * pixelsPerUnit;
    if (across == 0 || down == 0) continue;
    anyShown = true;
    const auto [least, most] =
        std::minmax({texelsAlong(corners[0], corners[1]) / across, texelsAlong(corners[1], corners[2]) / down});
    if (most >= kHalvedFromTexelsPerPixel) {
      anyShrunk = true;
    } else if (most <= least * kOutOfShape) {
      return false;
    }
  }
  return anyShrunk || !anyShown;
}

// With an odd side, halving would drop the last row or column and shift the texture coordinates
// against the picture.
bool CanBeHalved(const Texture& texture) {
  return !texture.File().empty() && texture.Width() % 2 == 0 && texture.Height() % 2 == 0;
}

Vec2Int CopyExtent(const Texture& texture, bool halved) {
  return Vec2Int(texture.Width(), texture.Height()) / (halved ? 2 : 1);
}

// The smaller side sets the limit, because halving a side of 1 would leave an empty bitmap: a side
// of 4 allows three levels, 4, 2 and 1. A halved copy starts at the second level and so has one
// fewer.
int LevelCount(const Texture& picture, bool halved) {
  const int possible = std::bit_width(static_cast<unsigned>(std::min(picture.Width(), picture.Height())));
  return std::min(kMipLevels, possible) - (halved ? 1 : 0);
}

// A picture's mipmaps add a third.
size_t CopyBytes(const Texture& texture, bool halved) {
  const Vec2Int size = CopyExtent(texture, halved);
  const size_t bytes = static_cast<size_t>(size.x) * size.y * texture.BytesPerTexel();
  return texture.Kind() == TextureKind::Picture ? bytes + bytes / 3 : bytes;
}

// A page that can't be read is logged and replaced by a bitmap of the same size, so the upload
// still matches its storage and the frame goes on.
std::shared_ptr<const Bitmap> PixelsOrBlank(const Texture& texture) {
  try {
    return texture.SharedPixels();
  } catch (const std::exception& error) {
    LogError("{}", error.what());
    return std::make_shared<const Bitmap>(texture.Width(), texture.Height());
  }
}

// The next mipmap level: each pixel is the mean of four.
Bitmap Halved(const Bitmap& full) {
  Bitmap half(full.width / 2, full.height / 2);
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      const auto mean = [&](uint8_t Rgba8::* channel) {
        const int sum = full.At(2 * x, 2 * y).*channel + full.At(2 * x + 1, 2 * y).*channel +
                        full.At(2 * x, 2 * y + 1).*channel + full.At(2 * x + 1, 2 * y + 1).*channel;
        // Adding 2 rounds to the nearest value: a sum of 7 gives 2, where plain division would
        // give 1. Four times 255 still gives 255, so the result fits a byte.
        return static_cast<uint8_t>((sum + 2) / 4);
      };
      half.At(x, y) = {mean(&Rgba8::r), mean(&Rgba8::g), mean(&Rgba8::b), mean(&Rgba8::a)};
    }
  }
  return half;
}

// The mipmaps are made here: a software renderer would draw them, with shaders and work space that it never frees.
// Returns where its largest level is opaque.
OpaqueTexels UploadPicture(const Texture& texture, bool halved) {
  // UploadField leaves its own row length set, and GL keeps it between calls; bitmaps here are
  // tightly packed.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const std::shared_ptr<const Bitmap> read = PixelsOrBlank(texture);
  const Bitmap* pixels = read.get();
  Bitmap smaller;
  OpaqueTexels opaque;
  for (int level = 0; level < LevelCount(texture, halved); ++level) {
    if (level > 0 || halved) {
      // Each level is made from the one before. The new bitmap is complete before it is assigned,
      // so reading from the one it replaces is fine.
      smaller = Halved(*pixels);
      pixels = &smaller;
    }
    if (level == 0) opaque = OpaqueTexels(*pixels);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, pixels->width, pixels->height, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels->pixels.data());
  }
  return opaque;
}

void UploadField(const Texture& texture, PixelRect area) {
  // A field has one byte a texel, so its rows need not end on GL's default four-byte boundary. The
  // row length lets GL step through the whole page while copying only the area: in a page 1024
  // wide, an area at (10, 3) starts at byte 3082.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.Width());
  glTexSubImage2D(GL_TEXTURE_2D, 0, area.x, area.y, area.width, area.height, GL_RED, GL_UNSIGNED_BYTE,
                  &texture.Bytes()[static_cast<size_t>(area.y) * texture.Width() + area.x]);
}

void Update(const Texture& texture, GLuint name, std::span<const PixelRect> areas, OpaqueTexels& opaque) {
  if (areas.empty()) return;
  glBindTexture(GL_TEXTURE_2D, name);
  // A write to a picture also changes its smaller levels and its opaque parts, so all of it is
  // uploaded again. A field has a single level and takes just the written areas.
  if (texture.Kind() == TextureKind::Picture) {
    opaque = UploadPicture(texture, /*halved=*/false);
    return;
  }
  for (const PixelRect& area : areas) UploadField(texture, area);
}

}  // namespace

TextureCache::~TextureCache() {
  for (auto& [texture, entry] : entries) Delete(entry);
}

void TextureCache::Prepare(const DrawList& list, float pixelsPerUnit) {
  ++frame;
  // Entries are keyed by address, so those of dead textures must go before a new texture at the
  // same address could find them, and before any key is dereferenced.
  std::erase_if(entries, [](const auto& pair) {
    const Entry& entry = pair.second;
    if (!entry.source.expired()) return false;
    Delete(entry);
    return true;
  });
  for (const DrawList::Pass& pass : list.Passes()) {
    for (const DrawList::Batch& batch : list.BatchesOf(pass)) {
      for (const DrawList::Run& run : list.Runs().subspan(batch.firstRun, batch.runCount)) {
        if (!run.texture) continue;
        Reserve(*run.texture,
                !options.blendMipmaps && CanBeHalved(*run.texture) && IsShrunk(list, run, pass, pixelsPerUnit));
      }
    }
  }
  // Reserved copies already count towards the budget, so old ones are deleted before the new ones
  // take memory.
  MakeRoom();
  NewPageReads reads(NewPagesInFiles());
  for (auto& [texture, entry] : entries) {
    if (entry.lastFrame != frame) continue;
    if (entry.name == 0) {
      Create(*texture, entry);
      reads.Copied(*texture);
    } else {
      // Only the writes since the last upload are passed on, which relies on the list of writes
      // growing at its end.
      Update(*texture, entry.name, texture->Writes().subspan(entry.uploadedWrites), entry.opaque);
    }
    entry.uploadedWrites = texture->Writes().size();
  }
}

// The order is that in which Prepare then walks the entries, and NewPageReads depends on it to
// match each copied page with its read.
std::vector<const Texture*> TextureCache::NewPagesInFiles() const {
  std::vector<const Texture*> pages;
  for (const auto& [texture, entry] : entries) {
    if (entry.lastFrame == frame && entry.name == 0 && !texture->File().empty()) pages.push_back(texture);
  }
  return pages;
}

TextureCache::NewPageReads::NewPageReads(std::vector<const Texture*> pages) : pages(std::move(pages)) {
  // A single page would be needed at once, so there is nothing to gain by reading ahead. With no
  // reads stored, Copied does nothing.
  if (this->pages.size() < 2) return;
  reads.resize(this->pages.size());
  const size_t first = std::min(this->pages.size(), static_cast<size_t>(ReadsAtOnce()));
  for (size_t page = 0; page < first; ++page) reads[page] = this->pages[page]->ReadAhead();
}

// Moves the window of reads along by one page. With 4 reads at once and 6 pages, pages 0 to 3
// start first, copying page 0 starts page 4, and copying page 1 starts the last. Textures that are
// not from files are not in the list and are passed over.
void TextureCache::NewPageReads::Copied(const Texture& page) {
  if (reads.empty() || copied == pages.size() || pages[copied] != &page) return;
  reads[copied].reset();
  if (const size_t following = copied + ReadsAtOnce(); following < pages.size()) {
    reads[following] = pages[following]->ReadAhead();
  }
  ++copied;
}

// Counts the processors that the calling thread may run on, which can be fewer than the machine
// has. The answer is at least 2, also when the call fails, and is worked out once.
int TextureCache::ReadsAtOnce() {
  static const int reads = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? std::max(2, CPU_COUNT(&set)) : 2;
  }();
  return reads;
}

void TextureCache::Bind(const Texture& texture, int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, entries.at(&texture).name);
}

Vec2Int TextureCache::CopySize(const Texture& texture) const {
  return CopyExtent(texture, entries.at(&texture).halved);
}

bool TextureCache::SamplesOpaque(const Texture& texture, Rect uv) const {
  const Entry& entry = entries.at(&texture);
  const Vec2 size(CopyExtent(texture, entry.halved));
  // A coordinate blends the two texels whose middles lie either side of it; a texel more on each side allows for the
  // rounding of coordinates across a triangle.
  const glm::ivec2 low = glm::ivec2(glm::floor(uv.min * size - 0.5f)) - 1;
  const glm::ivec2 high = glm::ivec2(glm::floor(uv.Max() * size - 0.5f)) + 2;
  return entry.opaque.AllOpaque({low.x, low.y, high.x - low.x + 1, high.y - low.y + 1});
}

size_t TextureCache::Bytes() const {
  size_t bytes = 0;
  for (const auto& [texture, entry] : entries) bytes += entry.bytes;
  return bytes;
}

void TextureCache::Reserve(const Texture& texture, bool halfWillDo) {
  const auto [found, added] = entries.try_emplace(&texture);
  Entry& entry = found->second;
  // Several runs may show one texture, and a single one that needs the whole page replaces the
  // halved copy. A whole copy is not reduced later, which spares another upload. The fresh entry
  // has no name, which tells Prepare to create it.
  if (added || (entry.halved && !halfWillDo)) {
    Delete(entry);
    entry = {.source = texture.weak_from_this(), .halved = halfWillDo, .bytes = CopyBytes(texture, halfWillDo)};
  }
  entry.lastFrame = frame;
}

void TextureCache::MakeRoom() {
  const size_t before = entries.size();
  while (Bytes() > options.budgetBytes) {
    const auto oldest = std::ranges::min_element(entries, {}, [](const auto& pair) { return pair.second.lastFrame; });
    // Everything left is in use by this frame, so the budget gives way rather than the picture.
    if (oldest->second.lastFrame == frame) break;
    Delete(oldest->second);
    entries.erase(oldest);
  }
  if (entries.size() < before) GiveBackFreedMemory();
}

unsigned TextureCache::MakePage(TextureKind kind, Vec2Int size, int levels) const {
  const bool picture = kind == TextureKind::Picture;
  const GLint mipFilter = options.blendMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The storage's size and levels are fixed from here on, so going from half to whole takes a new
  // texture. It stays bound on return, and the uploads in Create rely on that.
  glTexStorage2D(GL_TEXTURE_2D, levels, picture ? GL_RGBA8 : GL_R8, size.x, size.y);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, picture ? mipFilter : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

void TextureCache::Create(const Texture& texture, Entry& entry) const {
  const bool picture = texture.Kind() == TextureKind::Picture;
  const Vec2Int size = CopyExtent(texture, entry.halved);
  entry.name = MakePage(texture.Kind(), size, picture ? LevelCount(texture, entry.halved) : 1);
  if (picture) {
    entry.opaque = UploadPicture(texture, entry.halved);
  } else {
    UploadField(texture, {0, 0, size.x, size.y});
  }
  // Delete takes this back, under the same condition, so the texture's count stays in balance.
  if (!entry.halved) texture.AddWholeCopy();
}

void TextureCache::Delete(const Entry& entry) {
  // An entry that was reserved but not created has neither a GL texture nor a counted copy. The
  // entry itself is left unchanged, so the caller must erase or overwrite it, or a second call
  // would take the count down twice.
  if (entry.name == 0) return;
  glDeleteTextures(1, &entry.name);
  if (entry.halved) return;
  if (const std::shared_ptr<const Texture> source = entry.source.lock()) source->RemoveWholeCopy();
}

}  // namespace zembrel
