#include "engine/render/draw_list.h"

#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "engine/assets/texture.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

uint8_t Times(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 255) >> 8); }

Rgba8 Shade(Rgba8 color, Rgba8 tint, Blend blend) {
  const uint8_t alpha = Times(color.a, tint.a);
  return {Times(Times(color.r, tint.r), alpha), Times(Times(color.g, tint.g), alpha),
          Times(Times(color.b, tint.b), alpha), blend == Blend::Additive ? uint8_t{0} : alpha};
}

uint8_t ToSteps(float texels) {
  return static_cast<uint8_t>(std::clamp(texels * DrawList::kStepsPerTexel, 0.0f, 255.0f));
}

}  // namespace

Shading ShadingOf(const Texture* texture) {
  if (!texture) return Shading::Plain;
  return texture->Kind() == TextureKind::Picture ? Shading::Picture : Shading::DistanceField;
}

void DrawList::Clear(const Pass& first) {
  runs.clear();
  batches.clear();
  meshes.clear();
  batchEnded = false;
  passes.clear();
  quadCount = 0;
  ++serial;
  BeginPass(first);
}

void DrawList::BeginPass(const Pass& pass) {
  passes.push_back(pass);
  passes.back().firstBatch = static_cast<int>(batches.size());
  clip = pass.area;
}

std::span<const DrawList::Batch> DrawList::BatchesOf(const Pass& pass) const {
  const size_t index = &pass - passes.data();
  const int end = index + 1 < passes.size() ? passes[index + 1].firstBatch : static_cast<int>(batches.size());
  return std::span(batches).subspan(pass.firstBatch, end - pass.firstBatch);
}

void DrawList::Add(std::span<const Quad> quads, const Affine& toScreen, Color tint, Blend blend, DepthPlane depth) {
  const Affine map = toScreen;
  if (depth == DepthPlane(0)) {
    AddQuads(quads, tint, blend, [&](Vec2 corner) { return Vec3(map(corner), 0); });
    return;
  }
  AddQuads(quads, tint, blend,
           [&](Vec2 corner) { return Vec3(map(corner), depth.x * corner.x + depth.y * corner.y + depth.z); });
}

void DrawList::Add(std::span<const Quad> quads, const Mat4& toWorld, Color tint, Blend blend) {
  AddQuads(quads, tint, blend, [&](Vec2 corner) { return Vec3(toWorld * Vec4(corner, 0, 1)); });
}

template <class Place>
void DrawList::AddQuads(std::span<const Quad> quads, Color tint, Blend blend, const Place& place) {
  if (quads.empty()) return;
  const size_t needed = (quadCount + quads.size()) * 4;
  if (vertices.size() < needed) {
    vertices.resize(needed * 2);
    keys.resize(needed / 2);
  }
  const bool withEffect = !effect.IsNone();
  if (withEffect) {
    Vec2 low = quads.front().corners[0].uv;
    Vec2 high = low;
    for (const Quad& quad : quads) {
      for (const MeshVertex& corner : quad.corners) {
        low = glm::min(low, corner.uv);
        high = glm::max(high, corner.uv);
      }
    }
    effectUv = Rect::FromCorners(low, high);
  }
  if (batches.size() == static_cast<size_t>(passes.back().firstBatch) || batches.back().clip != clip || batchEnded ||
      withEffect || !batches.back().effect.IsNone()) {
    StartRun(quads.front().texture, withEffect);
  }

  const Rgba8 fullTint = ToRgba8(tint);
  const Rgba8 alphaTint{255, 255, 255, fullTint.a};
  Vertex* out = &vertices[quadCount * 4];
  for (const Quad& quad : quads) {
    if (quad.texture != runs.back().texture) StartRun(quad.texture);
    const Rgba8 quadTint = quad.keepsHue ? alphaTint : fullTint;
    const Rgba8 first = quad.corners[0].color;
    Vertex vertex{{}, {}, Shade(first, quadTint, blend), slot, shading, ToSteps(quad.grow), ToSteps(quad.blur)};
    for (const MeshVertex& corner : quad.corners) {
      *out = vertex;
      out->position = place(corner.position);
      out->uv = corner.uv;
      if (corner.color != first) out->color = Shade(corner.color, quadTint, blend);
      ++out;
    }
    keys[quadCount] = {thing, thingQuads++};
    ++runs.back().quadCount;
    ++quadCount;
  }
}

void DrawList::AddMeshes(std::shared_ptr<const MeshDrawList> list) {
  if (!list || list->IsEmpty()) return;
  meshes.push_back({static_cast<int>(passes.size()) - 1, static_cast<int>(batches.size()), std::move(list)});
  batchEnded = true;
}

void DrawList::StartRun(const Texture* texture, bool newBatch) {
  const auto slotIn = [&](const Batch& batch) {
    const auto found = std::ranges::find(batch.textures, texture, [](const auto& held) { return held.get(); });
    return static_cast<size_t>(found - batch.textures.begin());
  };
  const bool passBegins = batches.size() == static_cast<size_t>(passes.back().firstBatch);
  if (newBatch || passBegins || batches.back().clip != clip || batchEnded || batches.back().effect != effect ||
      (texture && slotIn(batches.back()) == kTexturesPerBatch)) {
    batches.push_back({clip, {}, static_cast<int>(runs.size()), 0, effect, effectUv});
    batchEnded = false;
  }
  Batch& batch = batches.back();
  slot = texture ? static_cast<uint8_t>(slotIn(batch)) : 0;
  if (texture && slot == batch.textures.size()) batch.textures.push_back(texture->shared_from_this());
  shading = ShadingOf(texture);
  runs.push_back({texture, quadCount, 0});
  ++batch.runCount;
}

}  // namespace zembrel

namespace zembrel {
namespace {

// What each quad of a list is drawn with.
struct QuadLook {
  const Texture* texture;
  Rect clip;
  bool onScreen;
  ImageEffect effect;
};

std::vector<QuadLook> LooksOf(const DrawList& list) {
  std::vector<QuadLook> looks(list.QuadCount());
  for (const DrawList::Pass& pass : list.Passes()) {
    for (const DrawList::Batch& batch : list.BatchesOf(pass)) {
      for (const DrawList::Run& run : list.Runs().subspan(batch.firstRun, batch.runCount)) {
        for (int quad = run.firstQuad; quad < run.firstQuad + run.quadCount; ++quad) {
          looks[quad] = {run.texture, batch.clip, !pass.worldToClip, batch.effect};
        }
      }
    }
  }
  return looks;
}

bool SamePasses(const DrawList& before, const DrawList& after) {
  const auto same = [](const DrawList::Pass& a, const DrawList::Pass& b) {
    return a.area == b.area && a.clearColor == b.clearColor && a.clearDepth == b.clearDepth &&
           ToRgba8(a.background) == ToRgba8(b.background) && a.depthTest == b.depthTest &&
           a.worldToClip == b.worldToClip;
  };
  return std::ranges::equal(before.Passes(), after.Passes(), same);
}

}  // namespace

Rect DrawList::RunBounds(const Run& run, const Pass& pass) const {
  if (pass.worldToClip || run.quadCount == 0) return pass.area;
  const auto corners = Vertices().subspan(run.firstQuad * 4, run.quadCount * 4);
  Vec2 low(corners.front().position);
  Vec2 high = low;
  for (const Vertex& corner : corners) {
    low = glm::min(low, Vec2(corner.position));
    high = glm::max(high, Vec2(corner.position));
  }
  return Rect::FromCorners(low, high);
}

namespace {

Rect BoundsOf(const DrawList& list, int quad) {
  const auto corners = list.Vertices().subspan(quad * 4, 4);
  Vec2 low(corners[0].position);
  Vec2 high = low;
  for (const DrawList::Vertex& corner : corners) {
    low = glm::min(low, Vec2(corner.position));
    high = glm::max(high, Vec2(corner.position));
  }
  return Rect::FromCorners(low, high);
}

// The same quad, cut the same way. A clip that moves without cutting it leaves it as it was.
bool SameQuad(const DrawList& before, const std::vector<QuadLook>& beforeLooks, int beforeQuad, const DrawList& after,
              const std::vector<QuadLook>& afterLooks, int afterQuad) {
  const QuadLook& a = beforeLooks[beforeQuad];
  const QuadLook& b = afterLooks[afterQuad];
  if (a.texture != b.texture || a.onScreen != b.onScreen || a.effect != b.effect ||
      std::memcmp(&before.Vertices()[beforeQuad * 4], &after.Vertices()[afterQuad * 4], 4 * sizeof(DrawList::Vertex)) !=
          0) {
    return false;
  }
  if (a.clip == b.clip) return true;
  const Rect bounds = BoundsOf(after, afterQuad);
  return a.onScreen && bounds.Intersection(a.clip) == bounds.Intersection(b.clip);
}

// Grows `area` by one quad as drawn; false if the quad is not placed on the screen by the processor.
bool AddQuad(const DrawList& list, const std::vector<QuadLook>& looks, int quad, std::optional<Rect>& area) {
  const QuadLook& look = looks[quad];
  if (!look.onScreen) return false;
  const Rect shown = BoundsOf(list, quad).Intersection(look.clip);
  if (shown.IsEmpty()) return true;
  area = area ? Rect::FromCorners(glm::min(area->min, shown.min), glm::max(area->Max(), shown.Max())) : shown;
  return true;
}

// How far apart two areas may lie and still be drawn as one.
constexpr float kMergeSlack = 1.0f;
constexpr size_t kMostAreas = 16;

float AreaOf(const Rect& rect) { return rect.size.x * rect.size.y; }
Rect Union(const Rect& a, const Rect& b) {
  return Rect::FromCorners(glm::min(a.min, b.min), glm::max(a.Max(), b.Max()));
}

// Fewer, larger areas, where that draws little more.
void Merge(std::vector<Rect>& areas) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < areas.size() && !merged; ++i) {
      for (size_t j = i + 1; j < areas.size() && !merged; ++j) {
        const Rect both = Union(areas[i], areas[j]);
        if (areas[i].Overlaps(areas[j]) || AreaOf(both) <= kMergeSlack * (AreaOf(areas[i]) + AreaOf(areas[j]))) {
          areas[i] = both;
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
      }
    }
  }
  while (areas.size() > kMostAreas) {
    std::pair<size_t, size_t> best{0, 1};
    float leastGrowth = std::numeric_limits<float>::max();
    for (size_t i = 0; i < areas.size(); ++i) {
      for (size_t j = i + 1; j < areas.size(); ++j) {
        const float growth = AreaOf(Union(areas[i], areas[j])) - AreaOf(areas[i]) - AreaOf(areas[j]);
        if (growth < leastGrowth) leastGrowth = growth, best = {i, j};
      }
    }
    areas[best.first] = Union(areas[best.first], areas[best.second]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(best.second));
  }
}

// Differs only by moving each corner less than `tolerance` on the screen.
bool NearlySameQuad(const DrawList& before, int beforeQuad, const DrawList& after, int afterQuad, float tolerance) {
  for (int corner = 0; corner < 4; ++corner) {
    const DrawList::Vertex& a = before.Vertices()[beforeQuad * 4 + corner];
    const DrawList::Vertex& b = after.Vertices()[afterQuad * 4 + corner];
    const Vec3 moved = glm::abs(a.position - b.position);
    if (moved.x > tolerance || moved.y > tolerance || moved.z != 0) return false;
    constexpr size_t kRest = offsetof(DrawList::Vertex, uv);
    if (std::memcmp(reinterpret_cast<const char*>(&a) + kRest, reinterpret_cast<const char*>(&b) + kRest,
                    sizeof(DrawList::Vertex) - kRest) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

ScreenChanges CompareFrames(const DrawList& before, const DrawList& after, float tolerance) {
  const Rect whole{{0, 0}, kScreenSize};
  const ScreenChanges everything{{whole}, {}};
  // Meshes are not compared; they are drawn whole.
  if (!SamePasses(before, after) || !before.MeshLists().empty() || !after.MeshLists().empty()) return everything;
  const std::vector<QuadLook> beforeLooks = LooksOf(before);
  const std::vector<QuadLook> afterLooks = LooksOf(after);
  ScreenChanges changes;
  const auto add = [&](const DrawList& list, const std::vector<QuadLook>& looks, int quad) {
    std::optional<Rect> shown;
    if (!AddQuad(list, looks, quad, shown)) return false;
    if (shown) changes.areas.push_back(*shown);
    return true;
  };
  // False if the screen must be drawn whole.
  const auto compare = [&](int was, int is) {
    if (SameQuad(before, beforeLooks, was, after, afterLooks, is)) return true;
    if (tolerance > 0 && beforeLooks[was].onScreen && afterLooks[is].onScreen &&
        beforeLooks[was].texture == afterLooks[is].texture && beforeLooks[was].clip == afterLooks[is].clip &&
        NearlySameQuad(before, was, after, is, tolerance)) {
      changes.kept.push_back({is, was});
      return true;
    }
    return add(before, beforeLooks, was) && add(after, afterLooks, is);
  };

  const auto beforeKeys = before.Keys();
  const auto afterKeys = after.Keys();
  if (std::ranges::equal(beforeKeys, afterKeys)) {
    for (int quad = 0; quad < after.QuadCount(); ++quad) {
      if (!compare(quad, quad)) return everything;
    }
  } else {
    // Quads came or went. Those in both must keep their order, or what overlaps them may be drawn the other way round.
    struct Hash {
      size_t operator()(const DrawList::QuadKey& key) const {
        return std::hash<uint64_t>()(key.thing * 31 + key.index);
      }
    };
    std::unordered_map<DrawList::QuadKey, int, Hash> beforeIndex;
    beforeIndex.reserve(beforeKeys.size());
    for (int quad = 0; quad < before.QuadCount(); ++quad) {
      if (!beforeIndex.emplace(beforeKeys[quad], quad).second) return everything;
    }
    std::vector<bool> kept(before.QuadCount(), false);
    int lastKept = -1;
    for (int quad = 0; quad < after.QuadCount(); ++quad) {
      const auto found = beforeIndex.find(afterKeys[quad]);
      if (found == beforeIndex.end()) {
        if (!add(after, afterLooks, quad)) return everything;
        continue;
      }
      const int was = found->second;
      if (was < lastKept || kept[was]) return everything;
      lastKept = was;
      kept[was] = true;
      if (!compare(was, quad)) return everything;
    }
    for (int quad = 0; quad < before.QuadCount(); ++quad) {
      if (!kept[quad] && !add(before, beforeLooks, quad)) return everything;
    }
  }

  Merge(changes.areas);
  return changes;
}

std::optional<Rect> ChangedArea(const DrawList& before, const DrawList& after) {
  const std::vector<Rect> areas = CompareFrames(before, after, 0).areas;
  if (areas.empty()) return std::nullopt;
  return std::accumulate(areas.begin() + 1, areas.end(), areas.front(), Union);
}

void DrawList::KeepQuad(int quad, const DrawList& shown, int shownQuad) {
  std::copy_n(&shown.vertices[shownQuad * 4], 4, &vertices[quad * 4]);
}

}  // namespace zembrel
