#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/mesh_draw_list.h"
#include "engine/render/viewport.h"

namespace zembrel {

enum class Blend : uint8_t { Normal, Additive };
enum class Shading : uint8_t { Plain, Picture, DistanceField };

// What a picture (or a plain quad) may be drawn with besides its tint: its hues turned round the colour wheel, its
// saturation and value scaled, and an outline of `outlineWidth` texels around its opaque part, drawn over the
// transparent margin inside its own rectangle. The neutral effect draws it as it is.
struct ImageEffect {
  float hue = 0;           // degrees
  float saturation = 1;    // times the picture's own
  float value = 1;         // times the picture's own
  float outlineWidth = 0;  // texels of the picture; 0 draws none
  Color outlineColor = Color::Clear();

  bool IsNone() const { return hue == 0 && saturation == 1 && value == 1 && outlineWidth <= 0; }
  bool operator==(const ImageEffect&) const = default;
};

// A mesh draw of a frame: its list among the frame's lists, and its place among that list's opaque or transparent
// draws.
struct MeshDrawPlace {
  int list;
  bool transparent;
  int draw;
};

// Everything on the screen in one frame, ready for the renderer: passes in the order they are drawn, each back to
// front. Needs no graphics context.
class DrawList {
 public:
  static constexpr int kTexturesPerBatch = 8;
  // Steps in a texel of a vertex's `grow` and `blur`.
  static constexpr float kStepsPerTexel = 16;

  struct Vertex {
    Vec3 position;  // on the screen, with the depth in z; or in the world, where the pass has a matrix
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

  // Names a quad from one frame to the next: the thing it belongs to, and its place among that thing's quads.
  struct QuadKey {
    uint64_t thing;
    uint32_t index;
    bool operator==(const QuadKey&) const = default;
  };

  // Meshes drawn with the depth buffer in a pass, before the batch `beforeBatch` (after the pass's last batch when it
  // is the index that follows).
  struct Meshes {
    int pass;
    int beforeBatch;
    std::shared_ptr<const MeshDrawList> list;
  };

  // Consecutive runs that one draw call can draw. A batch with an effect holds the quads of one thing alone, and
  // `pictureUv` is the box of texture coordinates that they cover, beyond which its outline samples nothing.
  struct Batch {
    Rect clip;
    std::vector<std::shared_ptr<const Texture>> textures;
    int firstRun;
    int runCount;
    ImageEffect effect;
    Rect pictureUv;
  };

  // What one camera draws: the batches from `firstBatch` on, until the next pass.
  struct Pass {
    Rect area{{0, 0}, kScreenSize};  // on the screen; nothing is drawn outside it
    bool clearColor = true;
    bool clearDepth = false;
    Color background = Color::Black();
    bool depthTest = false;
    // World to clip space of the whole screen. None: vertices are screen points, and their z lies in clip space.
    std::optional<Mat4> worldToClip;
    int firstBatch = 0;
  };

  // z = x * `x` + y * `y` + `z` at a point (x, y) of a quad's own space.
  using DepthPlane = Vec3;

  DrawList() { Clear(); }

  // Empties the list and begins a pass over the whole screen that clears it to this colour.
  void Clear(Color background = Color::Black()) { Clear(Pass{.background = background}); }
  // Empties the list and begins this pass.
  void Clear(const Pass& first);
  // Later quads belong to a new pass.
  void BeginPass(const Pass& pass);
  // The quad as it is in another list (see `CompareFrames`).
  void KeepQuad(int quad, const DrawList& shown, int shownQuad);
  // The mesh draws as they are in another list with the same lists of meshes (see `CompareFrames`).
  void KeepMeshes(std::span<const MeshDrawPlace> kept, const DrawList& shown);
  // Later quads belong to this thing (see `CompareFrames`).
  void SetThing(uint64_t thing) {
    this->thing = thing;
    thingQuads = 0;
  }
  // Later quads are cut to this rectangle of the screen, and to the pass's area.
  void SetClip(const Rect& rect) { clip = rect.Intersection(passes.back().area); }
  // Later quads are drawn with this effect; each `Add` with one makes a batch of its own.
  void SetEffect(const ImageEffect& value) { effect = value; }
  // Into a pass without a matrix.
  void Add(std::span<const Quad> quads, const Affine& toScreen, Color tint = {}, Blend blend = Blend::Normal,
           DepthPlane depth = DepthPlane(0));
  // Meshes come between the quads added before and those added after.
  void AddMeshes(std::shared_ptr<const MeshDrawList> list);
  // Into a pass with a matrix: `toWorld` takes the quads' own space into the world.
  void Add(std::span<const Quad> quads, const Mat4& toWorld, Color tint = {}, Blend blend = Blend::Normal);

  // The background of the first pass.
  Color Background() const { return passes.front().background; }
  std::span<const Pass> Passes() const { return passes; }
  // The batches of one pass.
  std::span<const Batch> BatchesOf(const Pass& pass) const;
  std::span<const Vertex> Vertices() const { return {vertices.data(), static_cast<size_t>(quadCount) * 4}; }
  std::span<const QuadKey> Keys() const { return {keys.data(), static_cast<size_t>(quadCount)}; }
  // On the screen, around the run's quads; the pass's whole area if it has a matrix.
  Rect RunBounds(const Run& run, const Pass& pass) const;
  // Around the quad's corners, in the pass's own coordinates.
  Rect QuadBounds(int quad) const;
  // On the screen, around the quad's corners where its pass puts them; none when one lies at or behind the eye.
  std::optional<Rect> ShownBounds(int quad, const Pass& pass) const;
  // On the screen, the quad's corners in their order where its pass puts them; none when one lies at or behind the eye.
  std::optional<std::array<Vec2, 4>> ShownCorners(int quad, const Pass& pass) const;
  std::span<const Run> Runs() const { return runs; }
  std::span<const Batch> Batches() const { return batches; }
  std::span<const Meshes> MeshLists() const { return meshes; }
  int QuadCount() const { return quadCount; }
  // Changes whenever the list is built anew: a frame with the same serial need not be drawn again.
  uint64_t Serial() const { return serial; }
  // The whole screen that the list is drawn on, in canvas units; it fills the framebuffer.
  Vec2 Screen() const { return screen; }
  void SetScreen(Vec2 size) { screen = size; }

 private:
  void StartRun(const Texture* texture, bool newBatch = false);
  template <class Place>
  void AddQuads(std::span<const Quad> quads, Color tint, Blend blend, const Place& place);

  std::vector<Pass> passes;
  Rect clip;
  ImageEffect effect;
  Rect effectUv;                 // of the quads being added with an effect
  std::vector<Vertex> vertices;  // never shrinks
  std::vector<QuadKey> keys;     // of each quad; never shrinks
  uint64_t thing = 0;
  uint32_t thingQuads = 0;
  std::vector<Run> runs;
  std::vector<Batch> batches;
  std::vector<Meshes> meshes;
  bool batchEnded = false;
  int quadCount = 0;
  uint8_t slot = 0;
  Shading shading = Shading::Plain;
  uint64_t serial = 0;
  Vec2 screen = kScreenSize;
};

Shading ShadingOf(const Texture* texture);

// What differs on the screen between two frames.
struct ScreenChanges {
  // To be drawn again: boxes around every quad and mesh draw that was added, removed or changed (with its clip), or the
  // whole screen when the passes differ, quads changed places or the lists of meshes changed their places or views.
  // Empty if nothing did.
  std::vector<Rect> areas;
  // Quads that moved too little to be seen, and are best left where they were: (index in `after`, index in
  // `before`). Drawn where they were, also inside the areas, they stay as they are shown.
  std::vector<std::pair<int, int>> kept;
  // Mesh draws that only moved, each corner of their box too little to be seen, and are best left where they were, as
  // they are at the same place in `before`.
  std::vector<MeshDrawPlace> keptMeshes;
};
// `tolerance` is how far, in canvas units, a quad or the corners of a mesh draw's box may move unseen. A mesh draw that
// changed otherwise is drawn again in the box around its corners on the screen, before and after; `pixel` (canvas units
// to a pixel, 0 if not known) widens that by its outline.
ScreenChanges CompareFrames(const DrawList& before, const DrawList& after, float tolerance, float pixel = 0);
// Exactly: the box around all that differs.
std::optional<Rect> ChangedArea(const DrawList& before, const DrawList& after);

}  // namespace zembrel
