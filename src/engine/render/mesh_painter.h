#pragma once

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/render/facing_sets.h"
#include "engine/render/mesh_draw_list.h"

namespace zembrel {

// Draws a mesh draw list with OpenGL ES 3 into the bound framebuffer's viewport, testing and writing its depth buffer.
// The context must be current from construction to destruction. Clearing is the caller's: a camera decides it.
class MeshPainter {
 public:
  MeshPainter();
  MeshPainter(const MeshPainter&) = delete;
  MeshPainter& operator=(const MeshPainter&) = delete;
  ~MeshPainter();

  // `viewportPixels` is the size of the viewport that GL draws into; outlines are measured in its pixels. Given
  // `reach`, in the viewport's clip units (-1 to 1), only the draws that may touch it are handed to the driver: under
  // a software renderer every corner of a draw costs work, however little of it the scissor then lets through.
  void Draw(const MeshDrawList& list, Vec2Int viewportPixels, const std::optional<Rect>& reach = std::nullopt);
  // A software renderer makes a program's code for each way that it is drawn when first drawn so, which takes longer
  // than a frame. Draws a small ball each way that the games draw meshes, under the scissor that the caller has set
  // (an empty one leaves every pixel as it was), so that none of those ways costs a frame later. Counts no triangle
  // as sent and keeps no buffer.
  void Ready();

  // Meshes whose copy the graphics driver holds. A mesh that has gone is let go at the next draw.
  int BufferedMeshes() const { return static_cast<int>(buffers.size()); }
  // Triangles handed to the graphics driver so far, outlines included.
  size_t TrianglesSent() const { return trianglesSent; }

 private:
  struct Program {
    unsigned name = 0;  // 0 until a draw first needs it
    int model, viewProjection, normalMatrix, color, ambient, lightDirection, lightColor, eye, outline, pixelSize,
        fillTop;
    uint64_t frame = 0;  // whose uniforms it holds
  };
  // The frame's light, premultiplied, towards the light, and the eye.
  struct FrameLight {
    Vec3 ambient{0};
    Vec3 direction{0};
    Vec3 color{0};
    Vec3 eye{0};
  };
  struct Buffers {
    std::weak_ptr<const TriangleMesh> mesh;
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    uint64_t version = 0;
    int indexCount = 0;
    uint64_t frame = 0;
    // Made when the mesh is first sent; their indices follow the whole mesh's in the index buffer.
    std::unique_ptr<FacingSets> facing;
  };

  // `variant` is a set of bits: filled, outline, lit, additive.
  Program Link(unsigned variant);
  // Links it first if need be, and gives it the frame's uniforms once a frame.
  const Program& Use(unsigned variant);
  const Buffers& Prepare(const std::shared_ptr<const TriangleMesh>& mesh);
  void Release(Buffers& buffers);
  // Returns the triangles sent.
  size_t DrawOne(const MeshDraw& draw, bool outline);
  // The box on the screen, in clip units, around the draw's bounds; none when they reach behind the eye or hold
  // nothing.
  std::optional<Rect> ClipBox(const MeshDraw& draw) const;
  // False only when none of the draw's pixels, outline included, can lie in `reach`.
  bool MayReach(const MeshDraw& draw, const Rect& reach) const;

  std::array<Program, 16> programs{};
  FrameLight frameLight;
  std::unordered_map<const TriangleMesh*, Buffers> buffers;
  uint64_t frame = 0;
  size_t trianglesSent = 0;
  Mat4 viewProjection{1};
  Vec2 pixelSize{0};
};

}  // namespace zembrel
