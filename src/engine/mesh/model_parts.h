#pragma once

#include <vector>

#include "engine/render/triangle_mesh.h"

// How the baker makes one mesh of a model's parts, each already placed and painted. A software renderer pays for
// every corner it shades and every triangle it sets up, so the mesh holds only what can be seen, once.
namespace zembrel::shapes {

// The parts' triangles as one mesh, less those that cannot be seen: triangles without area, and triangles that lie
// wholly inside another part, which is closed and opaque. Corners are then shared (`ShareCorners`).
TriangleMesh JoinParts(const std::vector<TriangleMesh>& parts);

// Makes one corner of those at one place with one normal and one colour, dropping corners that no triangle uses, in
// the order in which the triangles first use them. Texture coordinates are not kept: models are painted, not
// textured.
void ShareCorners(TriangleMesh& mesh);

}  // namespace zembrel::shapes
