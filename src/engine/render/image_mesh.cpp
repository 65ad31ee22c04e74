/*
 * Builds the quads for an image over a rectangle, whole, in nine slices or in tiles, and can then
 * cut them down to a partial fill. The Add functions append to the caller's mesh through one
 * helper that skips empty rectangles. The fill runs afterwards on the finished mesh, clipping
 * quads against one line for a straight fill and up to three for a radial one.
 */
#include "engine/render/image_mesh.h"

namespace zembrel {
namespace {

constexpr int kMaxTilesAcross = 128;

// `from` and `to` are points of the sprite, 0 to 1.
void AddPart(Mesh& mesh, const Sprite& sprite, const Rect& rect, Vec2 from, Vec2 to) {
  if (!rect.IsEmpty()) mesh.push_back(Quad::FromRect(rect, sprite.GetTexture(), sprite.Uv(from), sprite.Uv(to)));
}

// Appends what lies on the side of the line through `point` that `normal` points to.
void AddHalf(Mesh& out, const Mesh& mesh, Vec2 point, Vec2 normal) {
  // The quad is a copy, so every piece cut from it inherits its texture and other settings.
  for (Quad quad : mesh) {
    std::vector<MeshVertex> kept;
    for (size_t i = 0; i < quad.corners.size(); ++i) {
      const MeshVertex& a = quad.corners[i];
      const MeshVertex& b = quad.corners[(i + 1) % quad.corners.size()];
      const float sideA = glm::dot(a.position - point, normal);
      const float sideB = glm::dot(b.position - point, normal);
      if (sideA >= 0) kept.push_back(a);
      // Only a strict change of side adds a crossing, so a corner on the line is kept once. Sides
      // 3 and -1 give t = 3/4.
      if (sideA * sideB < 0) {
        const float t = sideA / (sideA - sideB);
        kept.push_back({glm::mix(a.position, b.position, t), glm::mix(a.uv, b.uv, t), a.color});
      }
    }
    // Fans out from the first corner, two triangles per quad: five corners give 0 1 2 3 and 0 3 4
    // 4, the latter a triangle. Fewer than three give nothing.
    for (size_t i = 1; i + 1 < kept.size(); i += 2) {
      quad.corners = {kept[0], kept[i], kept[i + 1], kept[std::min(i + 2, kept.size() - 1)]};
      out.push_back(quad);
    }
  }
}

void CutToSector(Mesh& mesh, const Rect& rect, FillOrigin origin, bool clockwise, float amount) {
  const float turn = clockwise ? -1 : 1;
  const float start = (static_cast<int>(origin) - 1) * kPi / 2;
  // Points into the half that the sweep enters at this share of a turn.
  const auto ahead = [&](float share) {
    const float angle = start + turn * share * 2 * kPi;
    return Vec2(-std::sin(angle), std::cos(angle)) * turn;
  };
  Mesh sector;
  Mesh half;
  // A sector beyond half a turn is not convex, so two cuts cannot make it: 0.75 takes the first
  // half whole, then a quarter from the other half.
  if (amount > 0.5f) AddHalf(sector, mesh, rect.Center(), ahead(0));
  AddHalf(half, mesh, rect.Center(), amount > 0.5f ? -ahead(0) : ahead(0));
  AddHalf(sector, half, rect.Center(), -ahead(amount));
  mesh = std::move(sector);
}

}  // namespace

void AddStretched(Mesh& mesh, const Sprite& sprite, const Rect& rect) { AddPart(mesh, sprite, rect, {0, 0}, {1, 1}); }

void AddSliced(Mesh& mesh, const Sprite& sprite, const Rect& rect, float borderScale, bool fillCenter) {
  const SliceBorder& border = sprite.Border();
  if (border == SliceBorder{}) return AddStretched(mesh, sprite, rect);
  if (rect.IsEmpty()) return;

  const Vec2 low(border.left, border.bottom);
  const Vec2 high(border.right, border.top);
  // One factor for both directions keeps round corners round.
  const Vec2 room = rect.size / glm::max(low + high, 1e-6f);
  // Borders of 20 and 20 across a width of 30 give 0.75, so each shrinks to 15 and the middle
  // column vanishes.
  const float scale = std::min({borderScale, room.x, room.y});
  const Vec2 places[] = {rect.min, rect.min + low * scale, rect.Max() - high * scale, rect.Max()};
  const Vec2 points[] = {{0, 0}, low / sprite.Size(), 1.0f - high / sprite.Size(), {1, 1}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !fillCenter) continue;
      AddPart(mesh, sprite, Rect::FromCorners({places[x].x, places[y].y}, {places[x + 1].x, places[y + 1].y}),
              {points[x].x, points[y].y}, {points[x + 1].x, points[y + 1].y});
    }
  }
}

void AddTiled(Mesh& mesh, const Sprite& sprite, const Rect& rect, float tileScale) {
  if (!sprite || rect.IsEmpty()) return AddStretched(mesh, sprite, rect);
  // Tiles grow where needed to keep at most 128 along each axis.
  const Vec2 tile = glm::max(sprite.Size() * tileScale, rect.size / Vec2(kMaxTilesAcross));
  const Vec2Int count(glm::ceil(rect.size / tile));
  for (int y = 0; y < count.y; ++y) {
    for (int x = 0; x < count.x; ++x) {
      const Rect part = rect.Intersection({rect.min + tile * Vec2(x, y), tile});
      // A cut tile shows only its share of the sprite: width 100 with tiles of 40 ends in half a
      // tile.
      AddPart(mesh, sprite, part, {0, 0}, part.size / tile);
    }
  }
}

void CutToFill(Mesh& mesh, const Rect& rect, FillMethod method, FillOrigin origin, bool clockwise, float amount) {
  if (amount >= 1) return;
  if (amount <= 0) return mesh.clear();
  if (method == FillMethod::Radial) return CutToSector(mesh, rect, origin, clockwise, amount);

  const Vec2 growth = method == FillMethod::Horizontal ? Vec2(origin == FillOrigin::Right ? -1 : 1, 0)
                                                       : Vec2(0, origin == FillOrigin::Top ? -1 : 1);
  Mesh filled;
  // At 0.25 of a width of 200 from the left, the line stands 50 from that edge, and the side
  // towards the start is kept.
  AddHalf(filled, mesh, rect.Center() + growth * rect.size * (amount - 0.5f), -growth);
  mesh = std::move(filled);
}

Rect FitAspect(const Rect& rect, Vec2 content, Vec2 pivot) {
  if (content.x <= 0 || content.y <= 0) return rect;
  const Vec2 size = content * std::min(rect.size.x / content.x, rect.size.y / content.y);
  return {rect.min + (rect.size - size) * pivot, size};
}

}  // namespace zembrel
