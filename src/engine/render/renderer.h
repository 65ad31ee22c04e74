#pragma once

#include <map>
#include <optional>

#include "engine/assets/bitmap.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_painter.h"
#include "engine/render/texture_cache.h"

namespace zembrel {

// Draws a draw list with OpenGL ES 3. The context must be current from construction to destruction.
class Renderer {
 public:
  // A graphics card is slowed by draw calls, so it draws a whole batch with one. A software renderer is slowed by the
  // work per pixel, so it draws each run with the simplest shader that serves.
  enum class Strategy { Detect, FewCalls, SimpleShaders };

  explicit Renderer(Strategy strategy = Strategy::Detect);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // Fills the bound framebuffer, whose size is given in pixels; the screen is letterboxed in it.
  void Draw(const DrawList& list, int width, int height);
  // Draws off screen and returns the opaque picture.
  Bitmap Capture(const DrawList& list, int width, int height);

  // What the graphics driver holds for textures.
  size_t TextureBytes() const { return textures.Bytes(); }
  // Meshes whose copy the graphics driver holds.
  int BufferedMeshes() const { return meshes ? meshes->BufferedMeshes() : 0; }

 private:
  void UploadVertices(const DrawList& list);
  void DrawBatch(const DrawList& list, const DrawList::Batch& batch);

  void DrawMeshes(const DrawList& list, int beforeBatch, PixelRect area);

  bool simpleShaders;
  TextureCache textures;
  std::optional<MeshPainter> meshes;
  std::map<std::optional<Shading>, unsigned> programs;
  unsigned vertexArray = 0;
  unsigned vertexBuffer = 0;
  unsigned indexBuffer = 0;
  int indexedQuads = 0;
};

}  // namespace zembrel
