#pragma once

#include <vector>

#include "engine/render/triangle_mesh.h"

// Meshes made from a few numbers: the rounded pieces that models are built of, and the sectors of a ring. Angles are
// in degrees about the y axis, from +x towards -z (anticlockwise seen from above). All are white until painted.
namespace zembrel::shapes {

// A box centred on the origin whose edges and corners are rounded by `radius` (at most half the smallest side). With
// the radius at half of every side it is a ball. `segments` is the number of steps in a quarter of a rounded edge.
TriangleMesh RoundedBox(Vec3 size, float radius, int segments = 3);
TriangleMesh Ball(float radius, int segments = 4);
// Upright along y, its ends rounded: `height` is the whole length.
TriangleMesh Capsule(float radius, float height, int segments = 4);
// Lying in the xz plane around the y axis.
TriangleMesh Torus(float radius, float tubeRadius, int segments = 24, int tubeSegments = 10);
// Upright, centred on the origin, its top and bottom rims rounded by `rounding`.
TriangleMesh Cylinder(float radius, float height, float rounding = 0, int segments = 24);
// Upright, its base on y = 0 and its tip at `height`; its rim rounded by `rounding`.
TriangleMesh Cone(float radius, float height, float rounding = 0, int segments = 24);

// A sector of an annulus with a thickness, lying between y = -thickness / 2 and thickness / 2, from `startAngle` to
// `endAngle` (which may be less: the sector then runs the other way). Its edges are bevelled by `bevel`, and the
// arc gets a step for about every `degreesPerStep`. A whole turn or more makes a closed ring without end faces.
struct RingSector {
  float innerRadius = 1;
  float outerRadius = 2;
  float thickness = 0.3f;
  float startAngle = 0;
  float endAngle = 45;
  float bevel = 0;
  float degreesPerStep = 6;
};
TriangleMesh Sector(const RingSector& sector);

// A point of a profile that is turned about the y axis: `radius` from the axis at `height`, with the normal that the
// surface has there (x outward, y up). A sharp edge is two points at one place with different normals.
struct ProfilePoint {
  Vec2 point;
  Vec2 normal;
};
// Sweeps the profile, in order, from `startAngle` to `endAngle`. A closed profile joins its last point to its first
// and, on a sweep of less than a whole turn, closes both ends with flat faces.
TriangleMesh Revolve(const std::vector<ProfilePoint>& profile, float startAngle, float endAngle, int steps,
                     bool closed);

// A few of the mesh's corners whose convex hull holds nearly all of it: the farthest along each of some 50 directions.
// A physics shape made of them is as good as one of every corner, and much cheaper.
std::vector<Vec3> HullPoints(const TriangleMesh& mesh);

}  // namespace zembrel::shapes
