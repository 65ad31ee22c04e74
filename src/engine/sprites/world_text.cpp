#include "engine/sprites/world_text.h"

#include "engine/assets/assets.h"
#include "engine/core/shared.h"
#include "engine/render/text/font_library.h"
#include "engine/render/text/markup.h"
#include "engine/render/text/text_mesh.h"

namespace zembrel {

ZEMBREL_COMPONENT(WorldText);

void WorldText::Describe(Fields<WorldText>& f) {
  f.Base<WorldSprite>()
      .Add(FIELD(text))
      .Add(FIELD(font))
      .Add(FIELD(fontSize))
      .Add(FIELD(outline))
      .Add(FIELD(outlineColor));
}

void WorldText::SetText(std::string value) {
  if (text == value) return;
  text = std::move(value);
  SetMeshDirty();
}

void WorldText::BuildMesh(Mesh& mesh) {
  if (text.empty()) return;
  auto& fonts = Shared<FontLibrary>();
  const ShapedText shaped = Shape(PlainText(text), fonts, font, TextOrder::Display);
  // No limit on the width: one line, centred on the object.
  const TextLayout layout = LayOut(
      shaped, {.rect = {{0, -fontSize}, {0, fontSize * 2}}, .size = fontSize, .minSize = fontSize, .wrap = false});
  TextEffects effects;
  effects.outline = outline;
  effects.outlineColor = outlineColor;
  BuildTextMesh(shaped, layout, effects, fontSize, fonts.Atlas(), mesh);
}

}  // namespace zembrel
