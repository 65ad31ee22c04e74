#pragma once

#include <optional>
#include <string>

#include "engine/render/draw_list.h"

namespace zembrel {

// The locations of the vertex shader's inputs.
enum VertexAttribute : unsigned { kPositionAttribute, kUvAttribute, kColorAttribute, kStyleAttribute };

// Links the program that draws a draw list's vertices and returns its GL name. With `only` it handles that one shading
// with the texture in slot 0; without, every shading and every slot of a batch.
unsigned LinkDrawProgram(std::optional<Shading> only);
// How a call of pictures, with the texture in slot 0, is sampled and coloured.
struct PictureCall {
  bool mipmapped = true;  // with the bias towards the larger level; a sampler without mipmaps needs none
  bool tinted = true;     // by the corners' colours; where every corner is opaque white they change nothing
  auto operator<=>(const PictureCall&) const = default;
};
// Links the program that draws pictures so, and returns its GL name. `LinkDrawProgram(Shading::Picture)` draws them
// mipmapped and tinted.
unsigned LinkPictureProgram(PictureCall call);
// Links the program that draws a batch with an `ImageEffect`, its texture in slot 0, and returns its GL name. Its
// uniforms: `tone` (hue in turns, saturation, value), `edgeColor` (premultiplied), `edgeWidth` (texels) and
// `pictureUv` (the picture's lowest and highest texture coordinates).
unsigned LinkEffectProgram();

// Compiles and links a program from the sources of its two stages and returns its GL name. Throws an `Error` with the
// driver's words when either fails.
unsigned LinkProgram(const std::string& vertexSource, const std::string& fragmentSource);

}  // namespace zembrel
