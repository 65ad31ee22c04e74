#include "engine/render/texture_cache.h"

#include <epoxy/gl.h>

#include <bit>

#include "engine/assets/texture.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/render/draw_list.h"

namespace zembrel {
namespace {

// Atlas neighbours would bleed into each other beyond this many.
constexpr int kMipLevels = 4;

void Upload(const Texture& texture, const uint8_t* bytes, PixelRect area) {
  const size_t start = (static_cast<size_t>(area.y) * texture.Width() + area.x) * texture.BytesPerTexel();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.Width());
  glTexSubImage2D(GL_TEXTURE_2D, 0, area.x, area.y, area.width, area.height,
                  texture.Kind() == TextureKind::Picture ? GL_RGBA : GL_RED, GL_UNSIGNED_BYTE, bytes + start);
}

void Update(const Texture& texture, GLuint name, std::span<const PixelRect> areas) {
  if (areas.empty()) return;
  glBindTexture(GL_TEXTURE_2D, name);
  for (const PixelRect& area : areas) Upload(texture, texture.Bytes().data(), area);
  if (texture.Kind() == TextureKind::Picture) glGenerateMipmap(GL_TEXTURE_2D);
}

// A picture's mipmaps add a third.
size_t DriverBytes(const Texture& texture) {
  const size_t bytes = static_cast<size_t>(texture.Width()) * texture.Height() * texture.BytesPerTexel();
  return texture.Kind() == TextureKind::Picture ? bytes + bytes / 3 : bytes;
}

Bitmap LoadOrBlank(const Texture& texture) {
  try {
    return texture.LoadFile();
  } catch (const std::exception& error) {
    LogError("{}", error.what());
    return {texture.Width(), texture.Height()};
  }
}

}  // namespace

TextureCache::~TextureCache() {
  for (auto& [texture, entry] : entries) glDeleteTextures(1, &entry.name);
}

void TextureCache::Prepare(const DrawList& list) {
  ++frame;
  for (auto entry = entries.begin(); entry != entries.end();) {
    entry = entry->second.source.expired() ? Free(entry) : std::next(entry);
  }
  for (const DrawList::Batch& batch : list.Batches()) {
    for (const auto& texture : batch.textures) Reserve(*texture);
  }
  MakeRoom();
  for (auto& [texture, entry] : entries) {
    if (entry.lastFrame != frame) continue;
    if (entry.name == 0) {
      Create(*texture, entry);
    } else {
      Update(*texture, entry.name, texture->Writes().subspan(entry.uploadedWrites));
    }
    entry.uploadedWrites = texture->Writes().size();
  }
}

void TextureCache::Bind(const Texture& texture, int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, entries.at(&texture).name);
}

void TextureCache::Reserve(const Texture& texture) {
  const auto [entry, added] = entries.try_emplace(&texture);
  entry->second.lastFrame = frame;
  if (!added) return;
  entry->second.source = texture.weak_from_this();
  entry->second.bytes = DriverBytes(texture);
  bytes += entry->second.bytes;
}

void TextureCache::MakeRoom() {
  const size_t before = bytes;
  while (bytes > options.budgetBytes) {
    const auto oldest = std::ranges::min_element(entries, {}, [](const auto& pair) { return pair.second.lastFrame; });
    if (oldest->second.lastFrame == frame) break;
    Free(oldest);
  }
  if (bytes < before) GiveBackFreedMemory();
}

TextureCache::Entries::iterator TextureCache::Free(Entries::iterator entry) {
  glDeleteTextures(1, &entry->second.name);
  bytes -= entry->second.bytes;
  return entries.erase(entry);
}

void TextureCache::Create(const Texture& texture, Entry& entry) const {
  const bool picture = texture.Kind() == TextureKind::Picture;
  const int fullChain = std::bit_width(static_cast<unsigned>(std::max(texture.Width(), texture.Height())));
  const GLint mipFilter = options.blendMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  glGenTextures(1, &entry.name);
  glBindTexture(GL_TEXTURE_2D, entry.name);
  glTexStorage2D(GL_TEXTURE_2D, picture ? std::min(kMipLevels, fullChain) : 1, picture ? GL_RGBA8 : GL_R8,
                 texture.Width(), texture.Height());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, picture ? mipFilter : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  const PixelRect whole{0, 0, texture.Width(), texture.Height()};
  if (texture.File().empty()) {
    Upload(texture, texture.Bytes().data(), whole);
  } else {
    Upload(texture, &LoadOrBlank(texture).pixels.data()->r, whole);
  }
  if (picture) glGenerateMipmap(GL_TEXTURE_2D);
}

}  // namespace zembrel
