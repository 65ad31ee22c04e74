/*
 * Turns a literal string or a text key into the quads of one line of text. Reshape and SetRichText
 * mark the mesh dirty only when something really changed, and a change of language does so where
 * the text can depend on it. BuildMesh then works from the fields alone: it resolves the text,
 * shapes it, lays it out and adds the quads.
 */
#include "engine/sprites/world_text.h"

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
      .Add(FIELD(richText))
      .Add(FIELD(outline))
      .Add(FIELD(outlineColor));
}

std::string WorldText::GetText() const {
  return text.isKey ? Shared<TextLanguage>().Translate(text.value) : text.value;
}

void WorldText::SetRichText(bool value) {
  if (std::exchange(richText, value) != value) SetMeshDirty();
}

void WorldText::Reshape(LabelText value) {
  if (text == value) return;
  text = std::move(value);
  SetMeshDirty();
}

void WorldText::OnCreate() {
  Shared<TextLanguage>().Changed().Subscribe(this, [this] {
    // Literal text without markup does not depend on the language, so it keeps its mesh.
    if (text.isKey || richText) SetMeshDirty();
  });
}

// The layout box has no width and runs from -fontSize to +fontSize, for size 40 from y -40 to 40,
// so its middle is the object's origin. With minSize equal to size the text is not shrunk to fit.
void WorldText::BuildMesh(Mesh& mesh) {
  const std::string shown = GetText();
  if (shown.empty()) return;
  auto& fonts = Shared<FontLibrary>();
  const ShapedText shaped =
      Shape(richText ? ParseMarkup(shown, fontSize) : PlainText(shown), fonts, font.value, TextOrder::Display);
  // No limit on the width: one line, centred on the object.
  const TextLayout layout = LayOut(
      shaped, {.rect = {{0, -fontSize}, {0, fontSize * 2}}, .size = fontSize, .minSize = fontSize, .wrap = false});
  TextEffects effects;
  effects.outline = outline;
  effects.outlineColor = outlineColor;
  BuildTextMesh(shaped, layout, effects, fontSize, fonts.Atlas(), mesh);
}

}  // namespace zembrel
