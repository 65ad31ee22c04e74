#include "engine/render/texture_cache.h"

#include <epoxy/gl.h>

#include <bit>

#include "engine/assets/texture.h"
#include "engine/core/log.h"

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

void TextureCache::Bind(const Texture& texture, int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  Entry& entry = entries[&texture];
  if (entry.name == 0) Create(texture, entry);
  glBindTexture(GL_TEXTURE_2D, entry.name);
  entry.lastFrame = frame;

  const auto fresh = texture.Writes().subspan(entry.uploadedWrites);
  for (const PixelRect& area : fresh) Upload(texture, texture.Bytes().data(), area);
  if (!fresh.empty() && texture.Kind() == TextureKind::Picture) glGenerateMipmap(GL_TEXTURE_2D);
  entry.uploadedWrites = texture.Writes().size();
}

void TextureCache::BeginFrame() {
  ++frame;
  for (auto entry = entries.begin(); entry != entries.end();) {
    entry = entry->second.source.expired() ? Free(entry) : std::next(entry);
  }
}

void TextureCache::EndFrame() {
  while (bytes > kBudgetBytes) {
    const auto oldest = std::ranges::min_element(entries, {}, [](const auto& pair) { return pair.second.lastFrame; });
    if (oldest->second.lastFrame == frame) return;
    Free(oldest);
  }
}

TextureCache::Entries::iterator TextureCache::Free(Entries::iterator entry) {
  glDeleteTextures(1, &entry->second.name);
  bytes -= entry->second.bytes;
  return entries.erase(entry);
}

void TextureCache::Create(const Texture& texture, Entry& entry) {
  const bool picture = texture.Kind() == TextureKind::Picture;
  const int fullChain = std::bit_width(static_cast<unsigned>(std::max(texture.Width(), texture.Height())));
  const GLint mipFilter = blendMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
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
  entry.bytes = DriverBytes(texture);
  bytes += entry.bytes;
  entry.source = texture.weak_from_this();
  entry.uploadedWrites = texture.Writes().size();
}

}  // namespace zembrel
