#pragma once

#include <optional>

#include "engine/render/draw_list.h"

namespace zembrel {

// The locations of the vertex shader's inputs.
enum VertexAttribute : unsigned { kPositionAttribute, kUvAttribute, kColorAttribute, kStyleAttribute };

// Links the program that draws a draw list's vertices and returns its GL name. With `only` it handles that one shading
// with the texture in slot 0; without, every shading and every slot of a batch.
unsigned LinkDrawProgram(std::optional<Shading> only);

}  // namespace zembrel
