#include "engine/mesh/model_file.h"

#include <fmt/format.h>

#include <cstring>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

constexpr std::string_view kMagic = "ZMDL";
constexpr uint32_t kFormat = 1;
static_assert(sizeof(LitVertex) == 36, "the file holds vertices as they lie in memory");

template <class T>
void Put(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

std::string EncodeModel(const TriangleMesh& mesh) {
  std::string bytes(kMagic);
  Put(bytes, kFormat);
  Put(bytes, static_cast<uint32_t>(mesh.vertices.size()));
  Put(bytes, static_cast<uint32_t>(mesh.indices.size()));
  bytes.append(reinterpret_cast<const char*>(mesh.vertices.data()), mesh.vertices.size() * sizeof(LitVertex));
  bytes.append(reinterpret_cast<const char*>(mesh.indices.data()), mesh.indices.size() * sizeof(uint32_t));
  return bytes;
}

TriangleMesh DecodeModel(std::string_view bytes, std::string_view source) {
  const auto damaged = [&](std::string_view why) {
    return DataError(std::string(source), 1,
                     fmt::format("this is no model the game can read ({}); bake the assets again", why));
  };
  size_t at = 0;
  const auto take = [&](void* into, size_t size) {
    if (bytes.size() - at < size) throw damaged("it is cut short");
    std::memcpy(into, bytes.data() + at, size);
    at += size;
  };
  char magic[4];
  uint32_t format = 0;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  take(magic, sizeof magic);
  if (std::string_view(magic, sizeof magic) != kMagic) throw damaged("it does not start as one");
  take(&format, sizeof format);
  if (format != kFormat) throw damaged(fmt::format("format {}", format));
  take(&vertexCount, sizeof vertexCount);
  take(&indexCount, sizeof indexCount);
  if (indexCount % 3 != 0) throw damaged("its triangles are incomplete");
  if (bytes.size() - at != size_t{vertexCount} * sizeof(LitVertex) + size_t{indexCount} * sizeof(uint32_t)) {
    throw damaged("its size does not match its counts");
  }
  TriangleMesh mesh;
  mesh.vertices.resize(vertexCount);
  mesh.indices.resize(indexCount);
  take(mesh.vertices.data(), vertexCount * sizeof(LitVertex));
  take(mesh.indices.data(), indexCount * sizeof(uint32_t));
  for (const uint32_t index : mesh.indices) {
    if (index >= vertexCount) throw damaged("a triangle names a corner it does not have");
  }
  mesh.Changed();
  return mesh;
}

}  // namespace zembrel
