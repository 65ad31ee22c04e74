#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>

#include "engine/assets/bitmap.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_painter.h"
#include "engine/render/shaders.h"
#include "engine/render/texture_cache.h"

namespace zembrel {

// The pixels from `low` up to `high`, without it.
struct PixelBox {
  Vec2Int low{0};
  Vec2Int high{0};

  bool IsEmpty() const { return high.x <= low.x || high.y <= low.y; }
  int64_t Area() const { return IsEmpty() ? 0 : int64_t{high.x - low.x} * (high.y - low.y); }
  PixelBox Intersection(const PixelBox& other) const { return {glm::max(low, other.low), glm::min(high, other.high)}; }
};

// Draws a draw list with OpenGL ES 3. The context must be current from construction to destruction.
class Renderer {
 public:
  // A graphics card is slowed by draw calls, so it draws a whole batch with one. A software renderer is slowed by the
  // work per pixel, so it draws each run with the simplest shader that serves.
  enum class Strategy { Detect, FewCalls, SimpleShaders };

  // A linked shader program and where its uniforms are.
  struct Program {
    unsigned id = 0;
    int hasMatrix = -1;
    int worldToClip = -1;
    int screenSize = -1;
    // What the uniforms were last given: a pass that gives the same again changes nothing.
    struct Given {
      std::optional<Mat4> worldToClip;
      Vec2 screenSize{0};
      bool operator==(const Given&) const = default;
    };
    std::optional<Given> given;
  };
  // The program of batches with an effect, and where its own uniforms are.
  struct EffectProgram : Program {
    int tone = -1;
    int edgeColor = -1;
    int edgeWidth = -1;
    int pictureUv = -1;
  };

  // When the renderer does its first-time work (see `Ready`).
  enum class Readying {
    AtMaking,   // before its first frame: the first frames of a level that a new renderer draws wait for nothing
    WhenAsked,  // when `Ready` is called, at a moment that no frame waits for; never, for a renderer of one picture
  };

  explicit Renderer(Strategy strategy = Strategy::Detect, Readying readying = Readying::AtMaking);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // A software renderer makes a program's code for each way that it is drawn when first drawn so, which takes longer
  // than a frame: a level's first frame would wait for it. Draws the quads' and meshes' programs every way that play
  // draws them, where no pixel is, and then lets go of the code that only making them ran. Some tens of milliseconds,
  // once; later calls do nothing. Leaves the bound framebuffer bound.
  void Ready();

  // Fills the bound framebuffer, whose size is given in pixels, with the list's screen.
  void Draw(const DrawList& list, int width, int height);
  // Draws again only the areas of the screen that changed, unless the size is new. Where the bound framebuffer keeps
  // its picture from one frame to the next (`inPlace`), it draws there; otherwise it draws into a picture of its own
  // and copies that whole.
  void DrawChanged(const DrawList& list, int width, int height, std::span<const Rect> changed, bool inPlace);
  // Draws off screen and returns the opaque picture. The picture is kept for the next capture of the same size.
  Bitmap Capture(const DrawList& list, int width, int height);

  // What the graphics driver holds for textures.
  size_t TextureBytes() const { return textures.Bytes(); }
  // Meshes whose copy the graphics driver holds.
  int BufferedMeshes() const { return meshes ? meshes->BufferedMeshes() : 0; }
  // Triangles of meshes handed to the graphics driver so far.
  size_t MeshTrianglesSent() const { return meshes ? meshes->TrianglesSent() : 0; }

 private:
  // Only inside the changed areas, when there are some.
  void DrawInto(const DrawList& list, int width, int height, std::optional<std::span<const Rect>> changed);
  void DrawPasses(const DrawList& list, PixelRect area, const Rect* changed);
  // Those of the pass that come before the batch, but for `drawn`.
  void DrawMeshes(const DrawList& list, int passIndex, int beforeBatch, PixelRect area, const Rect* changed,
                  const DrawList::Meshes* drawn);
  void DrawMeshList(const DrawList::Meshes& entry, PixelRect area, const Rect* changed);
  void UploadVertices(const DrawList& list);
  // Under a software renderer, each call costs work of its own: of a batch's runs, those of one texture are drawn in
  // one call wherever no quad of the runs between them overlaps theirs on the screen, which leaves every pixel as it
  // was. Consecutive batches of a pass with one clip, no effect and no meshes between them are grouped as one. Fills
  // `groups` and hands the driver their order.
  void GroupRuns(const DrawList& list);
  // Adds the calls that draw the runs of one texture, in their order: one, or more where some of their quads can be
  // sampled without mipmaps (see kLargestLevelBelowTexelsPerPixel) and others cannot.
  // Quads covered in part by later opaque quads of a pass with no depth test are drawn apart, each around its covers.
  void AddGroup(const DrawList& list, const Texture* texture, std::span<const DrawList::Run* const> runs,
                const Rect& clip);
  // Of the pass being grouped, the upright opaque quads that cover enough pixels to be drawn around (see `covers`).
  void FindCovers(const DrawList& list);
  // The parts of the quad's pixels within the clip that no later cover hides, added to `pieces`; false, adding none,
  // where too few pixels are hidden to pay for the parts' calls.
  bool CutAroundCovers(const DrawList& list, int quad, const Rect& clip);
  // Of the run's quads, the stretch from the first to the last that may colour a pixel within the clip, in the pass
  // being grouped; none when no quad may. A quad wholly beside the screen costs the driver its corners, and a run of
  // them a call and a change of texture, for no pixel.
  std::optional<DrawList::Run> ShownPart(const DrawList& list, const DrawList::Run& run, const Rect& clip) const;
  // Whether `next` is grouped with the batches from `head` on, up to it, in the pass being grouped.
  bool CanJoin(const DrawList& list, const DrawList::Batch& head, const DrawList::Batch& next) const;
  // Whether a quad of one run may share a pixel with a quad of the other, in the pass being grouped.
  bool RunsMayMeet(const DrawList& list, const DrawList::Run& a, const Rect& aBounds, const DrawList::Run& b,
                   const Rect& bBounds);
  // Meshes need the depth buffer cleared.
  void BeginPass(const DrawList::Pass& pass, PixelRect area, const Rect* changed, bool hasMeshes);
  // Gives the program the pass's uniforms, unless it holds them already.
  void Use(Program& program);
  void DrawBatch(const DrawList& list, const DrawList::Batch& batch, const Rect* changed);
  // Fills `reaching` with the stretches of the run's quads, as (first, count), that may touch the changed area.
  void FindReaching(const DrawList& list, const DrawList::Run& run);
  // Whether the run's picture shows nothing of its copy's smaller levels (see kLargestLevelBelowTexelsPerPixel).
  bool KeepsToLargestLevel(const DrawList& list, const DrawList::Run& run) const;
  // The program of a call of the texture's shading; for pictures, the one that samples them as the call does.
  const Program& CallProgram(const Texture* texture, bool largestLevel, bool tinted) const;
  // Into a picture of its own, of the formats of the renderer's own pictures and of an off-screen window's.
  void ReadyDrawing();
  // Each program of pictures drawn as its calls sample, with pages of both kinds, the letters' program with a page as
  // the glyphs' are made and the colours' program, each with and without the depth test, where no pixel is. Again at
  // the end of the first frame drawn whole, for a framebuffer of other formats than the renderer's own pictures.
  void ReadyQuadCalls();
  // Binds the sampler without mipmaps to slot 0, or takes it away.
  void SampleLargestLevelOnly(bool only);
  // Run by run, each texture in slot 0, whatever the strategy.
  void DrawWithEffect(const DrawList& list, const DrawList::Batch& batch);

  bool simpleShaders;
  TextureCache textures;
  std::optional<MeshPainter> meshes;
  std::map<std::optional<Shading>, Program> programs;
  // A software renderer's programs of pictures, by how a call samples and colours them.
  std::map<PictureCall, Program> pictureCalls;
  EffectProgram effectProgram;           // linked when a batch first needs it
  const DrawList::Pass* pass = nullptr;  // while one is drawn
  Rect reach;                            // what may touch the changed area, while it is drawn
  Vec2 screen = kScreenSize;             // of the list that is drawn
  Vec2 pixelsPerUnit{1};                 // of the list that is drawn
  unsigned largestLevelSampler = 0;      // for a software renderer
  bool largestLevelOnly = false;         // while that sampler is bound
  std::vector<std::pair<int, int>> reaching;
  // Runs of one texture drawn in one call, while a whole frame is drawn under a software renderer.
  struct Group {
    const Texture* texture;
    int firstIndex;  // among the groups' indices, which follow the quads' own in the index buffer
    int indexCount;
    bool largestLevel;   // whether every quad of it keeps to its copy's largest level
    bool opaque;         // colours or pictures that hide what lies beneath them, drawn without blending
    bool tinted;         // whether some corner of it is not opaque white
    bool cut = false;    // drawn under the scissors from `firstPiece` on, one call each, in place of its clip's
    int firstPiece = 0;  // among `pieces`
    int pieceCount = 0;
  };
  // A quad in a pass with no depth test, drawn without blending, that replaces what lies under it.
  struct Cover {
    int quad;
    PixelBox pixels;  // that it surely colours, within its clip, counted from the screen's lower left corner
  };
  struct QuadOfGroup {
    int quad;
    bool largestLevel;
    float pixels;
    bool cut = false;  // drawn alone under the pieces from `firstPiece` on
    int firstPiece = 0;
    int pieceCount = 0;
  };
  // Whether the quad is opaque all over, sampled as a call of the texture at its largest level or not samples it.
  bool HidesBeneath(const DrawList& list, int quad, const Texture* texture, bool largestLevel) const;
  std::vector<QuadOfGroup> quadsOfGroup;  // while a group is added
  bool grouped = false;
  std::vector<Group> groups;
  std::vector<std::pair<int, int>> groupsOfBatch;  // (first, count) of `groups`, by batch
  std::vector<int> batchesJoined;  // by batch: how many its groups draw, from it on; 0 when an earlier one draws it
  std::vector<uint32_t> groupIndices;
  std::vector<Cover> covers;             // of the pass being grouped, by quad
  std::vector<PixelBox> pieces;          // that groups are drawn under
  std::vector<PixelBox> cutting;         // while a quad is cut
  PixelRect drawArea;                    // the screen's place in the framebuffer, while a frame is drawn
  std::vector<DrawList::Run> shownRuns;  // the parts of the frame's runs that the groups draw
  int quadPairsLeft = 0;                 // that the frame's grouping may still compare
  int groupsDrawn = 0;                   // since the frame began, which waits only when it has more than a game's
  // The picture that `DrawChanged` keeps.
  unsigned keptFramebuffer = 0;
  std::array<unsigned, 2> keptStorage{};  // colour, depth
  Vec2Int keptSize{0};
  Vec2Int inPlaceSize{0};
  // The picture that `Capture` draws into.
  unsigned captureFramebuffer = 0;
  std::array<unsigned, 2> captureStorage{};  // colour, depth
  Vec2Int captureSize{0};
  unsigned vertexArray = 0;
  unsigned vertexBuffer = 0;
  unsigned indexBuffer = 0;
  int indexedQuads = 0;
  int framesDrawn = 0;
  bool readied = false;
};

}  // namespace zembrel
