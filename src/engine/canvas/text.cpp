/*
 * Turns a label's string into a mesh in three steps: shaping it into glyphs, laying those out in
 * the object's rect, and building quads. The first two results are cached and made when asked for.
 * A change to what is shown drops both, a new rect drops only the layout, and effects drop
 * neither. A change of language goes through all labels under the world's root, because shaped
 * text already holds the translation of its key.
 */
#include "engine/canvas/text.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/assets/assets.h"
#include "engine/core/unicode.h"
#include "engine/render/text/font_library.h"
#include "engine/scene/world.h"

namespace zembrel {

ZEMBREL_COMPONENT(Text);

void ParseField(std::string_view text, LabelText& value) {
  // One leading "@" is dropped either way: "@play" is the key "play", while "@@home" is the plain
  // text "@home".
  value.isKey = text.starts_with('@') && !text.starts_with("@@");
  value.value = ReplaceAll(text.substr(text.starts_with('@') ? 1 : 0), "\\n", "\n");
}

void ParseField(std::string_view text, FontName& value) {
  if (!Shared<FontLibrary>().HasFont(text)) throw InvalidArgument(fmt::format("there is no font named '{}'", text));
  value.value = text;
}

void Text::Describe(Fields<Text>& f) {
  f.Base<Graphic>()
      .Add(FIELD(text))
      .Add(FIELD(font))
      .Add(FIELD(fontSize))
      .Add(FIELD(minFontSize))
      .Add(FIELD(lineSpacing))
      .Add(FIELD(align))
      .Add(FIELD(overflow))
      .Add(FIELD(order))
      .Add(FIELD(wrap))
      .Add(FIELD(richText))
      .Add(FIELD(outline))
      .Add(FIELD(outlineColor))
      .Add(FIELD(shadow))
      .Add(FIELD(shadowColor))
      .Add(FIELD(shadowBlur))
      .Add(FIELD(gradientTop))
      .Add(FIELD(gradientBottom))
      .Add(FIELD(characters));
}

std::string Text::GetText() const { return text.isKey ? Shared<TextLanguage>().Translate(text.value) : text.value; }

TextEffects Text::Effects() const {
  return {outline, outlineColor, shadow, shadowColor, shadowBlur, gradientTop, gradientBottom};
}

void Text::SetEffects(const TextEffects& value) {
  // Change is used here and not Reshape, because effects enter only when the mesh is built; the
  // shaped text and the layout stay valid.
  Change(outline, value.outline);
  Change(outlineColor, value.outlineColor);
  Change(shadow, value.shadow);
  Change(shadowColor, value.shadowColor);
  Change(shadowBlur, value.shadowBlur);
  SetGradient(value.gradientTop, value.gradientBottom);
}

void Text::SetGradient(Color top, Color bottom) {
  Change(gradientTop, top);
  Change(gradientBottom, bottom);
}

float Text::PreferredWidth() const { return Measure(0).x; }

float Text::PreferredHeight(float width) const { return Measure(width).y; }

Vec2 Text::Measure(float width) const {
  // The height of 0 sets no limit, so the text is measured at its full font size. PreferredWidth
  // passes a width of 0 as well, which leaves only the text's own line breaks.
  return LayOut(Shaped(), {.rect = {{0, 0}, {width, 0}},
                           .size = fontSize,
                           .wrap = wrap,
                           .lineSpacing = lineSpacing,
                           .keepsEveryCharacter = keepsEveryCharacter})
      .bounds.size;
}

const TextLayout& Text::Layout() const {
  if (!layout) {
    // The enum runs in rows of three from the top left, so the remainder is the column and the
    // quotient the row, with 1 as the top. Right is 5: column 2 and row 1 give (1, 0.5).
    const int cell = static_cast<int>(align);
    layout = LayOut(Shaped(), {.rect = GetObject().LocalRect(),
                               .size = fontSize,
                               .minSize = minFontSize > 0 ? minFontSize : fontSize / 2,
                               .wrap = wrap,
                               .overflow = overflow,
                               .align = Vec2(cell % 3, 2 - cell / 3) / 2.0f,
                               .lineSpacing = lineSpacing,
                               .keepsEveryCharacter = keepsEveryCharacter});
  }
  return *layout;
}

const ShapedText& Text::Shaped() const {
  if (!shaped) shaped = ShapeNow(GetText());
  return *shaped;
}

ShapedText Text::ShapeNow(const std::string& shown) const {
  // Markup is parsed against the font size, so a new size has to drop the shaped text and not just
  // the layout.
  return Shape(richText ? ParseMarkup(shown, fontSize) : PlainText(shown), Shared<FontLibrary>(), font.value, order,
               &FindSprite);
}

void Text::Invalidate() {
  // The layout was made from the shaped text, so the two go together.
  layout.reset();
  shaped.reset();
  SetMeshDirty();
  PreferredSizeChanged();
}

void Text::PrepareGlyphs() const {
  // The qualifier is needed because the member of the same name hides the free function.
  if (!characters.empty()) zembrel::PrepareGlyphs(Shared<FontLibrary>(), font.value, characters);
}

void Text::PrepareGlyphsFor(const std::string& shown) const {
  PrepareGlyphs();
  // Shaped apart, so that the label keeps no text that it does not show.
  GlyphAtlas& atlas = Shared<FontLibrary>().Atlas();
  // The result is not used; asking the atlas for a glyph is what gets it built.
  for (const ShapedGlyph& glyph : ShapeNow(shown).glyphs) atlas.Get(*glyph.face, glyph.id);
}

void Text::BuildMesh(Mesh& mesh) {
  // Only an effect that reads which line each quad belongs to makes the text keep that list.
  quadLines.clear();
  const auto readsLines = [](const auto& component) {
    const auto* effect = dynamic_cast<const MeshEffect*>(component.get());
    return effect && effect->ReadsQuadLines();
  };
  // Looked up at each build, so an effect added or removed since the last one counts from the
  // next.
  std::vector<int>* const lines = std::ranges::any_of(GetObject().ComponentSpan(), readsLines) ? &quadLines : nullptr;
  BuildTextMesh(Shaped(), Layout(), Effects(), fontSize, Shared<FontLibrary>().Atlas(), mesh, lines);
}

void Text::OnRectChanged() {
  // Glyphs do not depend on the rect, so a resize lays out the same shaped text again.
  layout.reset();
  SetMeshDirty();
}

void PrepareGlyphs(const Object& root) {
  for (const Ref<Text>& label : root.GetAllInChildren<Text>(Inactive::Include)) label->PrepareGlyphs();
}

void TextLanguage::Set(std::string code, Translator translator) {
  translate = std::move(translator);
  // The translator and the fonts' language must both be in place before the labels are told, as
  // preparing their glyphs already uses the new language. Listeners come last and find the labels
  // up to date.
  Shared<FontLibrary>().SetLanguage(std::move(code));
  for (const Ref<Text>& label : World::Current().Root().GetAllInChildren<Text>(Inactive::Include)) {
    label->Invalidate();
    label->PrepareGlyphs();
  }
  changed.Emit();
}

}  // namespace zembrel
