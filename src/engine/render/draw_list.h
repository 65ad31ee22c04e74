#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/mesh_draw_list.h"

namespace zembrel {

enum class Blend : uint8_t { Normal, Additive };
enum class Shading : uint8_t { Plain, Picture, DistanceField };

// Everything on the screen in one frame, back to front, ready for the renderer. Needs no graphics context.
class DrawList {
 public:
  static constexpr int kTexturesPerBatch = 8;
  // Steps in a texel of a vertex's `grow` and `blur`.
  static constexpr float kStepsPerTexel = 16;

  struct Vertex {
    Vec2 position;  // on the screen
    Vec2 uv;
    Rgba8 color;  // premultiplied; additive colours have no alpha, so both blends share a batch
    uint8_t slot;
    Shading shading;
    uint8_t grow;
    uint8_t blur;
  };

  // Consecutive quads with one texture.
  struct Run {
    const Texture* texture;
    int firstQuad;
    int quadCount;
  };

  // Meshes drawn with the depth buffer before the batch `beforeBatch` (after the last batch when it is the count).
  struct Meshes {
    int beforeBatch;
    std::shared_ptr<const MeshDrawList> list;
  };

  // Consecutive runs that one draw call can draw.
  struct Batch {
    Rect clip;
    std::vector<std::shared_ptr<const Texture>> textures;
    int firstRun;
    int runCount;
  };

  DrawList() { Clear(); }

  void Clear(Color background = Color::Black());
  // Later quads are cut to this rectangle of the screen.
  void SetClip(const Rect& rect) { clip = rect; }
  void Add(std::span<const Quad> quads, const Affine& toScreen, Color tint = {}, Blend blend = Blend::Normal);
  // Meshes come between the quads added before and those added after.
  void AddMeshes(std::shared_ptr<const MeshDrawList> list);

  Color Background() const { return background; }
  std::span<const Vertex> Vertices() const { return {vertices.data(), static_cast<size_t>(quadCount) * 4}; }
  std::span<const Run> Runs() const { return runs; }
  std::span<const Batch> Batches() const { return batches; }
  std::span<const Meshes> MeshLists() const { return meshes; }
  int QuadCount() const { return quadCount; }
  // Changes whenever the list is built anew: a frame with the same serial need not be drawn again.
  uint64_t Serial() const { return serial; }

 private:
  void StartRun(const Texture* texture);

  Color background;
  Rect clip;
  std::vector<Vertex> vertices;  // never shrinks
  std::vector<Run> runs;
  std::vector<Batch> batches;
  std::vector<Meshes> meshes;
  bool batchEnded = false;
  int quadCount = 0;
  uint8_t slot = 0;
  Shading shading = Shading::Plain;
  uint64_t serial = 0;
};

Shading ShadingOf(const Texture* texture);

}  // namespace zembrel
