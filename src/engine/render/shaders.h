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
// Links the program that draws a batch with an `ImageEffect`, its texture in slot 0, and returns its GL name. Its
// uniforms: `tone` (hue in turns, saturation, value), `edgeColor` (premultiplied), `edgeWidth` (texels) and
// `pictureUv` (the picture's lowest and highest texture coordinates).
unsigned LinkEffectProgram();

// Compiles and links a program from the sources of its two stages and returns its GL name. Throws an `Error` with the
// driver's words when either fails.
unsigned LinkProgram(const std::string& vertexSource, const std::string& fragmentSource);

}  // namespace zembrel
