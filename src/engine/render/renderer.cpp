#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include "engine/render/shaders.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

using Vertex = DrawList::Vertex;

constexpr Color kLetterboxColor = Color::FromRgb(0x0f0826);
constexpr std::array<uint32_t, 6> kQuadIndices{0, 1, 2, 0, 2, 3};

// A card has memory of its own. A software renderer uses the game's, and pays for every texel that it samples.
constexpr TextureCache::Options kCardTextures{.budgetBytes = 128 << 20, .blendMipmaps = true};
constexpr TextureCache::Options kSoftwareTextures{.budgetBytes = 16 << 20, .blendMipmaps = false};

// A software renderer holds some 30 KB for each change of texture until it has drawn it, and a list of players has
// many hundreds. A game has fewer than this, and never waits.
constexpr int kMostWaitingRuns = 256;

bool IsSoftwareRenderer() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view renderer = name ? name : "";
  return renderer.starts_with("llvmpipe") || renderer.starts_with("softpipe");
}

void DescribeAttribute(VertexAttribute location, int count, GLenum type, bool normalized, size_t offset) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, count, type, normalized, sizeof(Vertex), reinterpret_cast<const void*>(offset));
}

void ClearTo(Color color) {
  glClearColor(color.r, color.g, color.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// `area` is the screen's place in the framebuffer, counted from the bottom.
void Scissor(const Rect& clip, PixelRect area) {
  const Vec2 scale = Vec2(area.width, area.height) / kScreenSize;
  const Vec2Int low(glm::round(clip.min * scale));
  const Vec2Int size = glm::max(Vec2Int(glm::round(clip.Max() * scale)) - low, 0);
  glScissor(area.x + low.x, area.y + low.y, size.x, size.y);
}

void DrawQuads(int first, int count) {
  glDrawElements(GL_TRIANGLES, count * static_cast<int>(kQuadIndices.size()), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(first * sizeof kQuadIndices));
}

}  // namespace

Renderer::Renderer(Strategy strategy)
    : simpleShaders(strategy == Strategy::Detect ? IsSoftwareRenderer() : strategy == Strategy::SimpleShaders),
      textures(simpleShaders ? kSoftwareTextures : kCardTextures) {
  if (simpleShaders) {
    for (const Shading shading : {Shading::Plain, Shading::Picture, Shading::DistanceField}) {
      programs[shading] = LinkDrawProgram(shading);
    }
  } else {
    programs[std::nullopt] = LinkDrawProgram(std::nullopt);
  }
  glReleaseShaderCompiler();

  glGenVertexArrays(1, &vertexArray);
  glGenBuffers(1, &vertexBuffer);
  glGenBuffers(1, &indexBuffer);
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  DescribeAttribute(kPositionAttribute, 2, GL_FLOAT, false, offsetof(Vertex, position));
  DescribeAttribute(kUvAttribute, 2, GL_FLOAT, false, offsetof(Vertex, uv));
  DescribeAttribute(kColorAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(Vertex, color));
  DescribeAttribute(kStyleAttribute, 4, GL_UNSIGNED_BYTE, false, offsetof(Vertex, slot));
}

Renderer::~Renderer() {
  for (const auto& [only, program] : programs) glDeleteProgram(program);
  glDeleteBuffers(1, &vertexBuffer);
  glDeleteBuffers(1, &indexBuffer);
  glDeleteVertexArrays(1, &vertexArray);
}

void Renderer::Draw(const DrawList& list, int width, int height) {
  PixelRect area = Viewport(width, height).Area();
  textures.Prepare(list, area.height / kScreenHeight);
  UploadVertices(list);

  area.y = height - area.y - area.height;
  if (area.width < width || area.height < height) ClearTo(kLetterboxColor);
  glViewport(area.x, area.y, area.width, area.height);
  glEnable(GL_SCISSOR_TEST);
  Scissor({{0, 0}, kScreenSize}, area);
  ClearTo(list.Background());
  if (!list.MeshLists().empty()) {
    glClearDepthf(1);
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const DrawList::Batch& batch : list.Batches()) {
    DrawMeshes(list, static_cast<int>(&batch - list.Batches().data()), area);
    Scissor(batch.clip, area);
    DrawBatch(list, batch);
  }
  DrawMeshes(list, static_cast<int>(list.Batches().size()), area);
  glDisable(GL_SCISSOR_TEST);
}

Bitmap Renderer::Capture(const DrawList& list, int width, int height) {
  GLint previous = 0;
  GLuint framebuffer = 0;
  GLuint storage = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint depth = 0;
  glGenRenderbuffers(1, &storage);
  glBindRenderbuffer(GL_RENDERBUFFER, storage);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

  Draw(list, width, height);
  Bitmap picture(width, height);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());

  glBindFramebuffer(GL_FRAMEBUFFER, previous);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &storage);
  glDeleteRenderbuffers(1, &depth);

  // GL reads the bottom row first.
  for (int y = 0; y < height / 2; ++y) {
    std::swap_ranges(&picture.At(0, y), &picture.At(0, y) + width, &picture.At(0, height - 1 - y));
  }
  for (Rgba8& pixel : picture.pixels) pixel.a = 255;
  return picture;
}

void Renderer::DrawMeshes(const DrawList& list, int beforeBatch, PixelRect area) {
  for (const DrawList::Meshes& entry : list.MeshLists()) {
    if (entry.beforeBatch != beforeBatch) continue;
    if (!meshes) meshes.emplace();
    Scissor({{0, 0}, kScreenSize}, area);
    meshes->Draw(*entry.list, {area.width, area.height});
    glBindVertexArray(vertexArray);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
}

void Renderer::UploadVertices(const DrawList& list) {
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, list.Vertices().size_bytes(), list.Vertices().data(), GL_STREAM_DRAW);
  if (list.QuadCount() <= indexedQuads) return;

  indexedQuads = list.QuadCount() * 2;
  std::vector<uint32_t> indices;
  for (int quad = 0; quad < indexedQuads; ++quad) {
    for (const uint32_t corner : kQuadIndices) indices.push_back(quad * 4 + corner);
  }
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, std::span(indices).size_bytes(), indices.data(), GL_STATIC_DRAW);
}

void Renderer::DrawBatch(const DrawList& list, const DrawList::Batch& batch) {
  const auto runs = list.Runs().subspan(batch.firstRun, batch.runCount);
  if (simpleShaders) {
    for (const DrawList::Run& run : runs) {
      glUseProgram(programs.at(ShadingOf(run.texture)));
      if (run.texture) textures.Bind(*run.texture, 0);
      DrawQuads(run.firstQuad, run.quadCount);
      if ((&run - list.Runs().data() + 1) % kMostWaitingRuns == 0) glFinish();
    }
    return;
  }
  glUseProgram(programs.at(std::nullopt));
  int unit = 0;
  for (const auto& texture : batch.textures) textures.Bind(*texture, unit++);
  DrawQuads(runs.front().firstQuad, runs.back().firstQuad + runs.back().quadCount - runs.front().firstQuad);
}

}  // namespace zembrel
