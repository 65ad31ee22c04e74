/*
 * Edits meshes in main memory and measures the boxes around them; `Append` and `Paint` touch only
 * the vectors, so several edits can share one `Changed`, which raises the version and rebuilds the
 * bounds from all the vertices.
 */
#include "engine/render/triangle_mesh.h"

#include "engine/render/mesh.h"

namespace zembrel {

Box3 Box3::Transformed(const Mat4& transform) const {
  Box3 box;
  if (IsEmpty()) return box;
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit picks one axis, so corner 5 is max x, min y, max z. All eight are needed, since a
    // rotation can make any of them the outermost.
    const Vec3 point{corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z};
    box.Add(Vec3(transform * Vec4(point, 1)));
  }
  return box;
}

void TriangleMesh::Changed() {
  ++version;
  bounds = {};
  for (const LitVertex& vertex : vertices) bounds.Add(vertex.position);
}

void TriangleMesh::Append(const TriangleMesh& other, const Mat4& transform, std::optional<Color> color) {
  const auto first = static_cast<uint32_t>(vertices.size());
  // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling.
  const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(transform)));
  // A mirroring transform turns the triangles inside out, so their corners are swapped back.
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
  const std::optional<Rgba8> paint = color ? std::optional(ToRgba8(*color)) : std::nullopt;
  for (LitVertex vertex : other.vertices) {
    vertex.position = Vec3(transform * Vec4(vertex.position, 1));
    const Vec3 normal = normals * vertex.normal;
    // A zero normal stays zero, since normalizing it would divide by zero.
    vertex.normal = glm::dot(normal, normal) > 0 ? glm::normalize(normal) : normal;
    if (paint) vertex.color = *paint;
    vertices.push_back(vertex);
  }
  // One or two leftover indices are dropped.
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    indices.push_back(first + other.indices[i]);
    indices.push_back(first + other.indices[mirrored ? i + 2 : i + 1]);
    indices.push_back(first + other.indices[mirrored ? i + 1 : i + 2]);
  }
}

void TriangleMesh::Paint(Color color) {
  const Rgba8 paint = ToRgba8(color);
  for (LitVertex& vertex : vertices) vertex.color = paint;
}

}  // namespace zembrel
