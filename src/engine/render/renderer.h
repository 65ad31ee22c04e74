#pragma once

#include <array>
#include <map>
#include <optional>

#include "engine/assets/bitmap.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture_cache.h"

namespace zembrel {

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
  };

  explicit Renderer(Strategy strategy = Strategy::Detect);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // Fills the bound framebuffer, whose size is given in pixels; the screen is letterboxed in it.
  void Draw(const DrawList& list, int width, int height);
  // The same through a picture that it keeps: only `changed` (on the screen) is drawn again, unless the size is new,
  // and the whole picture is copied into the bound framebuffer.
  void DrawChanged(const DrawList& list, int width, int height, const Rect& changed);
  // Draws off screen and returns the opaque picture.
  Bitmap Capture(const DrawList& list, int width, int height);

  // What the graphics driver holds for textures.
  size_t TextureBytes() const { return textures.Bytes(); }

 private:
  // Only inside `changed`, when there is one.
  void DrawInto(const DrawList& list, int width, int height, const Rect* changed);
  void UploadVertices(const DrawList& list);
  void BeginPass(const DrawList::Pass& pass, PixelRect area, const Rect* changed);
  void Use(const Program& program);
  void DrawBatch(const DrawList& list, const DrawList::Batch& batch, const Rect* changed);

  bool simpleShaders;
  TextureCache textures;
  std::map<std::optional<Shading>, Program> programs;
  const DrawList::Pass* pass = nullptr;  // while one is drawn
  Rect reach;                            // what may touch the changed area, while it is drawn
  // The picture that `DrawChanged` keeps.
  unsigned keptFramebuffer = 0;
  std::array<unsigned, 2> keptStorage{};  // colour, depth
  Vec2Int keptSize{0};
  unsigned vertexArray = 0;
  unsigned vertexBuffer = 0;
  unsigned indexBuffer = 0;
  int indexedQuads = 0;
};

}  // namespace zembrel
