#include "engine/render/draw_list.h"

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

void DrawList::Clear(Color newBackground) {
  background = newBackground;
  clip = {{0, 0}, kScreenSize};
  runs.clear();
  batches.clear();
  meshes.clear();
  batchEnded = false;
  quadCount = 0;
  ++serial;
}

void DrawList::Add(std::span<const Quad> quads, const Affine& toScreen, Color tint, Blend blend) {
  if (quads.empty()) return;
  const size_t needed = (quadCount + quads.size()) * 4;
  if (vertices.size() < needed) vertices.resize(needed * 2);
  if (batches.empty() || batches.back().clip != clip || batchEnded) StartRun(quads.front().texture);

  const Rgba8 fullTint = ToRgba8(tint);
  const Rgba8 alphaTint{255, 255, 255, fullTint.a};
  const Affine map = toScreen;
  Vertex* out = &vertices[quadCount * 4];
  for (const Quad& quad : quads) {
    if (quad.texture != runs.back().texture) StartRun(quad.texture);
    const Rgba8 quadTint = quad.keepsHue ? alphaTint : fullTint;
    const Rgba8 first = quad.corners[0].color;
    Vertex vertex{{}, {}, Shade(first, quadTint, blend), slot, shading, ToSteps(quad.grow), ToSteps(quad.blur)};
    for (const MeshVertex& corner : quad.corners) {
      *out = vertex;
      out->position = map(corner.position);
      out->uv = corner.uv;
      if (corner.color != first) out->color = Shade(corner.color, quadTint, blend);
      ++out;
    }
    ++runs.back().quadCount;
    ++quadCount;
  }
}

void DrawList::AddMeshes(std::shared_ptr<const MeshDrawList> list) {
  if (!list || list->IsEmpty()) return;
  meshes.push_back({static_cast<int>(batches.size()), std::move(list)});
  batchEnded = true;
}

void DrawList::StartRun(const Texture* texture) {
  const auto slotIn = [&](const Batch& batch) {
    const auto found = std::ranges::find(batch.textures, texture, [](const auto& held) { return held.get(); });
    return static_cast<size_t>(found - batch.textures.begin());
  };
  if (batches.empty() || batches.back().clip != clip || batchEnded ||
      (texture && slotIn(batches.back()) == kTexturesPerBatch)) {
    batches.push_back({clip, {}, static_cast<int>(runs.size()), 0});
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
