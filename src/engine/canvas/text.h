#pragma once

#include <memory>
#include <string>

#include "engine/async/observable.h"
#include "engine/canvas/graphic.h"
#include "engine/render/text/text_mesh.h"

namespace zembrel {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

constexpr std::string_view EnumNames(TextAlign) {
  return "top-left top top-right left center right bottom-left bottom bottom-right";
}
constexpr std::string_view EnumNames(TextOverflow) { return "overflow ellipsis shrink"; }
constexpr std::string_view EnumNames(TextOrder) { return "display logical"; }

// What a label shows. In a template "@key" is a text key, "@@" a plain "@" and "\n" a line break.
struct LabelText {
  std::string value;
  bool isKey = false;

  bool operator==(const LabelText&) const = default;
};
void ParseField(std::string_view text, LabelText& value);

// One of the FontLibrary's fonts. In a template an unknown name is an error.
struct FontName {
  std::string value = "heavy";

  bool operator==(const FontName&) const = default;
};
void ParseField(std::string_view text, FontName& value);

// A label. It draws what it is given from left to right, so right-to-left text must come in display order; such a
// paragraph still wraps to read from the top down. Pointers pass through it unless it is made a raycast target.
//
// Fields, with those of Graphic (`color` tints the letters only; its alpha fades everything):
//   text          see LabelText
//   font          heavy, bold; fontSize (44); lineSpacing (1)
//   align         center, left, right, top, bottom, top-left, top-right, bottom-left, bottom-right
//   wrap          (true)
//   overflow      shrink (to minFontSize, by default half the size, then cut with "..."), ellipsis, overflow.
//                 A width or height of 0 sets no limit
//   richText      (false) understands the tags of ParseMarkup. Never for what a player typed
//   outline       how far it reaches beyond the letters: 0.075 of the font size looks right; outlineColor
//   shadow        "x y": "0 -4" stands the text on a lip; shadowColor (the outline's), shadowBlur
//   gradientTop, gradientBottom
//   order         display, or logical for text as it was typed
//   characters    what a text that changes in play is drawn from, such as "0123456789:" for a clock: their glyphs are
//                 built when the label is created and when the language changes, so that no frame that shows a new
//                 text builds one. A label that is inactive when its screen loads is prepared by PrepareGlyphs(root)
class Text : public Graphic {
 public:
  static void Describe(Fields<Text>& f);
  Text() { SetRaycastTarget(false); }

  // With a key: its text in the current language.
  std::string GetText() const;
  void SetText(std::string value) { Reshape(text, {std::move(value), false}); }
  // Shows the key's text, and follows changes of language until the next `SetText`.
  void SetTextKey(std::string key) { Reshape(text, {std::move(key), true}); }
  // Empty unless it shows a key's text.
  std::string TextKey() const { return text.isKey ? text.value : ""; }

  void SetFont(std::string value) { Reshape(font, {std::move(value)}); }
  float FontSize() const { return fontSize; }
  void SetFontSize(float value) { Reshape(fontSize, value); }
  void SetRichText(bool value) { Reshape(richText, value); }
  void SetOrder(TextOrder value) { Reshape(order, value); }
  // For the label of a field being edited: every character shows where it was typed, however wide, for the caret.
  void SetKeepsEveryCharacter(bool value) { Reshape(keepsEveryCharacter, value); }
  TextAlign Align() const { return align; }
  void SetAlign(TextAlign value) { Reshape(align, value); }
  void SetWrap(bool value) { Reshape(wrap, value); }
  void SetOverflow(TextOverflow value) { Reshape(overflow, value); }

  TextEffects Effects() const;
  void SetEffects(const TextEffects& value);
  void SetOutlineColor(Color value) { Change(outlineColor, value); }
  void SetGradient(Color top, Color bottom);

  // At the full font size: on one line for each paragraph, and wrapped to a width.
  float PreferredWidth() const override;
  float PreferredHeight(float width) const override;
  // In the object's own space; valid until something changes. Says how far it shrank, and whether it was cut.
  const TextLayout& Layout() const;
  // The index in the layout of the line that each quad of the mesh last built belongs to, in the mesh's order; kept
  // only while a mesh effect on the object reads it (`MeshEffect::ReadsQuadLines`), and empty otherwise.
  const std::vector<int>& QuadLines() const { return quadLines; }

  // Forgets the shaped text, for when the language or the fonts have changed.
  void Invalidate();
  // Builds the glyphs of `characters` in the label's font and the current language.
  void PrepareGlyphs() const;
  // Builds those and the glyphs of `shown` as the label would draw it: for a label of a screen that is not open yet,
  // such as a template's prototype, whose text may be given as the screen opens.
  void PrepareGlyphsFor(const std::string& shown) const;

 protected:
  void OnCreate() override { PrepareGlyphs(); }
  void BuildMesh(Mesh& mesh) override;
  void OnRectChanged() override;

 private:
  template <class V>
  void Reshape(V& field, V value) {
    if (Change(field, std::move(value))) Invalidate();
  }
  const ShapedText& Shaped() const;
  ShapedText ShapeNow(const std::string& shown) const;
  Vec2 Measure(float width) const;

  LabelText text;
  FontName font;
  float fontSize = 44;
  float minFontSize = 0;
  float lineSpacing = 1;
  TextAlign align = TextAlign::Center;
  TextOverflow overflow = TextOverflow::Shrink;
  TextOrder order = TextOrder::Display;
  bool wrap = true;
  bool richText = false;
  bool keepsEveryCharacter = false;
  float outline = 0;
  Color outlineColor = Color::FromRgb(0x2a1a5e);
  Vec2 shadow{0};
  std::optional<Color> shadowColor;
  float shadowBlur = 0;
  Color gradientTop;
  Color gradientBottom;
  std::string characters;

  mutable std::optional<ShapedText> shaped;
  mutable std::optional<TextLayout> layout;
  std::vector<int> quadLines;
};

// Prepares every label under `root`, inactive ones too, for the texts that it declares in `characters`: for a screen
// to call as it loads, before play shows them.
void PrepareGlyphs(const Object& root);

// The language of every label, as Shared<TextLanguage>(). Until it is set, a key shows as itself.
class TextLanguage {
 public:
  // Answers a key's text in display order.
  using Translator = std::function<std::string(const std::string& key)>;

  // `code` ("ZH") chooses among the fonts' variants. Call it again whenever the texts change.
  void Set(std::string code, Translator translator);
  std::string Translate(const std::string& key) const { return translate ? translate(key) : key; }
  // Heard after each `Set`, once every label has been told: for texts that are not labels.
  Observable<> Changed() const { return changed; }

 private:
  Translator translate;
  Subject<> changed;
};

}  // namespace zembrel
