/*
 * Writes a model to bytes and reads it back: magic, format, level count, hull count, hull points,
 * then for each level its width limit, vertex and index counts, vertices and indices. Values are
 * copied as they lie in memory, so byte order and struct layout are part of the format.
 * EncodeModel and DecodeModel must change together, and kFormat with them.
 */
#include "engine/mesh/model_file.h"

#include <fmt/format.h>

#include <cstring>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

constexpr std::string_view kMagic = "ZMDL";
constexpr uint32_t kFormat = 2;
static_assert(sizeof(LitVertex) == 36, "the file holds vertices as they lie in memory");
static_assert(sizeof(Vec3) == 12, "the file holds hull points as they lie in memory");

template <class T>
void Put(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
void PutAll(std::string& bytes, const std::vector<T>& values) {
  bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

}  // namespace

const std::shared_ptr<const TriangleMesh>& Model::LevelFor(float across) const {
  // Searches from the coarsest. With limits of infinity, 200 and 50, a width of 120 passes over 50
  // and takes the level of 200. `levels` must not be empty, as the fallback is its first entry.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    if (across <= level->widest) return level->mesh;
  }
  return levels.front().mesh;
}

std::string EncodeModel(const Model& model) {
  std::string bytes(kMagic);
  Put(bytes, kFormat);
  Put(bytes, static_cast<uint32_t>(model.levels.size()));
  Put(bytes, static_cast<uint32_t>(model.hull.size()));
  PutAll(bytes, model.hull);
  for (const Model::Level& level : model.levels) {
    Put(bytes, level.widest);
    Put(bytes, static_cast<uint32_t>(level.mesh->vertices.size()));
    Put(bytes, static_cast<uint32_t>(level.mesh->indices.size()));
    PutAll(bytes, level.mesh->vertices);
    PutAll(bytes, level.mesh->indices);
  }
  return bytes;
}

Model DecodeModel(std::string_view bytes, std::string_view source) {
  const auto damaged = [&](std::string_view why) {
    return DataError(std::string(source), 1,
                     fmt::format("this is no model the game can read ({}); bake the assets again", why));
  };
  size_t at = 0;
  const auto take = [&](void* into, size_t size) {
    // `at` never passes the end, so the subtraction cannot wrap around.
    if (bytes.size() - at < size) throw damaged("it is cut short");
    // An empty list has no storage to copy into, and memcpy takes no null pointer even for nothing.
    if (size == 0) return;
    std::memcpy(into, bytes.data() + at, size);
    at += size;
  };
  const auto count = [&](size_t itemSize) {
    uint32_t n = 0;
    take(&n, sizeof n);
    // Checked before anything is made of it, so that a damaged count cannot ask for gigabytes.
    if ((bytes.size() - at) / itemSize < n) throw damaged("it is cut short");
    return n;
  };
  char magic[4];
  uint32_t format = 0;
  take(magic, sizeof magic);
  if (std::string_view(magic, sizeof magic) != kMagic) throw damaged("it does not start as one");
  take(&format, sizeof format);
  if (format != kFormat) throw damaged(fmt::format("format {}", format));
  Model model;
  // The size is the least a level can take, its limit and two counts, so this is only a first
  // bound; later reads check the rest.
  const uint32_t levelCount = count(sizeof(float) + 2 * sizeof(uint32_t));
  if (levelCount == 0) throw damaged("it has no mesh");
  model.hull.resize(count(sizeof(Vec3)));
  take(model.hull.data(), model.hull.size() * sizeof(Vec3));
  for (uint32_t i = 0; i < levelCount; ++i) {
    Model::Level level;
    take(&level.widest, sizeof level.widest);
    TriangleMesh mesh;
    mesh.vertices.resize(count(sizeof(LitVertex)));
    const uint32_t indexCount = count(sizeof(uint32_t));
    if (indexCount % 3 != 0) throw damaged("its triangles are incomplete");
    take(mesh.vertices.data(), mesh.vertices.size() * sizeof(LitVertex));
    mesh.indices.resize(indexCount);
    take(mesh.indices.data(), indexCount * sizeof(uint32_t));
    // Checked once here, so that code which follows the indices need not check them against the
    // vertices.
    for (const uint32_t index : mesh.indices) {
      if (index >= mesh.vertices.size()) throw damaged("a triangle names a corner it does not have");
    }
    // Limits must strictly fall, which LevelFor's search relies on. Written as a negated `<` so
    // that NaN is refused as well as an equal limit.
    if (i > 0 && !(level.widest < model.levels.back().widest)) throw damaged("its levels are out of order");
    // Called while the mesh can still be changed; the next line makes it const.
    mesh.Changed();
    level.mesh = std::make_shared<const TriangleMesh>(std::move(mesh));
    model.levels.push_back(std::move(level));
  }
  if (at != bytes.size()) throw damaged("its size does not match its counts");
  return model;
}

}  // namespace zembrel
