#pragma once

#include "engine/assets/sprite.h"
#include "engine/render/mesh.h"

namespace zembrel {

enum class FillMethod { Horizontal, Vertical, Radial };
// Where a fill starts. A horizontal fill starts at the left unless Right, a vertical one at the bottom unless Top.
enum class FillOrigin { Bottom, Right, Top, Left };

// Each of these appends a sprite, or the plain colour when there is none, laid over a rectangle.
void AddStretched(Mesh& mesh, const Sprite& sprite, const Rect& rect);
// Borders are `borderScale` times their own size, and shrink together where the rectangle is too small for them.
void AddSliced(Mesh& mesh, const Sprite& sprite, const Rect& rect, float borderScale = 1, bool fillCenter = true);
void AddTiled(Mesh& mesh, const Sprite& sprite, const Rect& rect, float tileScale = 1);

// Cuts away all of `mesh` but the share `amount` of `rect`.
void CutToFill(Mesh& mesh, const Rect& rect, FillMethod method, FillOrigin origin, bool clockwise, float amount);

// The largest rectangle of the content's shape inside `rect`, placed by `pivot`.
Rect FitAspect(const Rect& rect, Vec2 content, Vec2 pivot);

}  // namespace zembrel
