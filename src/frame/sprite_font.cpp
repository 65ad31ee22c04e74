/*
 * Keeps glyph sprites by font type and text, lays them out as rows, runs the full-screen black
 * fade and sizes a bar from its left end. Registration and lookup build the same key, the text
 * followed by the language, so a glyph registered without a language serves as the fallback. Fades
 * share one image, made when first needed, and start under one debouncing name, so that a new fade
 * takes over from the last. The bar measures itself once, before its first use, and computes every
 * later size and position from those numbers.
 */
#include "frame/sprite_font.h"

#include "engine/canvas/image.h"
#include "engine/core/unicode.h"
#include "frame/i18n.h"
#include "frame/my_async.h"
#include "frame/scope.h"
#include "frame/ui_frame.h"
#include "frame/ui_tools.h"
#include "ui/stepped_animations.h"

namespace zembrel::frame {

namespace {

constexpr const char* kDefaultFont = "Default";
constexpr int kCoverAboveCanvas = 99;

// Above 0 a time animates its part, at 0 the colour is set at once, and below 0 the part is left
// out. So (0, 0, 0.2) jumps to black and then clears, while (0.2, -1, -1) ends black with the
// object still on.
Task<> Fade(Ref<Image> image, float toBlackTime, float stayBlackTime, float toClearTime, CancellationSource source) {
  image->GetObject().SetAsLastSibling();
  image->GetObject().SetActive(true);
  // A colouring that stops early without being cancelled (its canvas hidden meanwhile) still ends on its colour: a
  // cover left half black would stand over the screens, taking their taps. A cancelled one leaves the colour for the
  // fade that takes over.
  if (toBlackTime > 0) {
    image->SetColor(Color::Clear());
    co_await ui::UiColoring(image, Color::Black(), toBlackTime, source);
  }
  if (toBlackTime >= 0) image->SetColor(Color::Black());
  if (stayBlackTime > 0) co_await MyAsync::Delay(stayBlackTime, source.Token());
  if (toClearTime > 0) co_await ui::UiColoring(image, Color::Clear(), toClearTime, source);
  if (toClearTime >= 0) image->SetColor(Color::Clear());
  // Opaque black still has alpha 1, so its sum is 1 and the cover stays up; only a colour with all
  // four channels near 0 switches the object off.
  const Color c = image->GetColor();
  if (c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a < 1e-10f) image->GetObject().SetActive(false);
}

}  // namespace

// A second registration with the same type, text and language replaces the first.
void SpriteFont::RegFontSprite(const std::string& type, const std::string& str, const ShowingSpriteInfo& spriteFontInfo,
                               const std::string& langType) {
  stringSprites[type.empty() ? kDefaultFont : type][str + langType] = spriteFontInfo;
}

// The pointer leads into the map, whose entries stay in place when others are added; registering
// the same key again changes the glyph behind it.
const ShowingSpriteInfo* SpriteFont::GetFontSprite(const std::string& type, const std::string& str) const {
  const auto font = stringSprites.find(type.empty() ? kDefaultFont : type);
  if (font == stringSprites.end()) return nullptr;
  for (const std::string& key : {str + I18N::CurrLang(), str}) {
    if (const auto found = font->second.find(key); found != font->second.end()) return &found->second;
  }
  return nullptr;
}

Ref<Object> SpriteFont::ShowSpriteFonts(Object& parent, int layout, Vec2 offset, float sizeFactor,
                                        const std::vector<std::pair<std::string, std::string>>& typeStrs) const {
  std::vector<ShowingSpriteInfo> glyphs;
  for (const auto& [type, str] : typeStrs) {
    const ShowingSpriteInfo* glyph = GetFontSprite(type, str);
    if (!glyph) throw InvalidArgument("The sprite font \"" + type + "\" has no glyph for \"" + str + "\"");
    glyphs.push_back(*glyph);
  }
  return ShowUiSprites(parent, layout, 0, offset, sizeFactor, glyphs);
}

// Takes glyphs already looked up, so nothing is checked against the registered fonts here.
Ref<Object> SpriteFont::ShowSpriteFonts(Object& parent, int layout, Vec2 offset, float sizeFactor,
                                        const std::vector<ShowingSpriteInfo>& spriteInfos) const {
  return ShowUiSprites(parent, layout, 0, offset, sizeFactor, spriteInfos);
}

// Splits by code point, not by byte: a three-byte character is one lookup, but a letter with a
// separate combining accent is two.
Ref<Object> SpriteFont::ShowSpriteFonts(Object& parent, int layout, Vec2 offset, float sizeFactor,
                                        const std::string& type, const std::string& sentence) const {
  std::vector<std::pair<std::string, std::string>> typeStrs;
  for (const char32_t c : ToUtf32(sentence)) typeStrs.emplace_back(type, ToUtf8(c));
  return ShowSpriteFonts(parent, layout, offset, sizeFactor, typeStrs);
}

void BlackCover::CreateImg() {
  if (img) return;
  const Ref<Object> canvas = UiFrame::Its().canvas;
  const Ref<Object> cover = UiTools::CreateFullUiUnder(*canvas, "BlackCover");
  img = cover->Add<Image>();
  img->SetColor(Color::Clear());
  UiTools::ChangeSortingLayerAndOrderFor(*cover, kCoverAboveCanvas);
  cover->SetActive(false);
}

void BlackCover::ClearToBlackToClear(float toBlackTime, float stayBlackTime, float toClearTime) {
  CreateImg();
  MyAsync::Its()
      .StartDebouncing("ClearToBlackToClear",
                       [image = img, toBlackTime, stayBlackTime, toClearTime](CancellationSource source) {
                         return Fade(image, toBlackTime, stayBlackTime, toClearTime, source);
                       })
      .Forget();
}

ZEMBREL_COMPONENT(ImgFill);

void ImgFill::Describe(Fields<ImgFill>& f) { f.Base<MyMono>().Add(FIELD(fixType)); }

void ImgFill::Init() {
  originWidth = GetObject().Size().x;
  originLocalX = GetObject().LocalPosition().x;
}

// With any `fixType` but -1 the bar is left as it is. The ratio is not clamped.
void ImgFill::SetFillAmount(float ratio) {
  TryInit();
  if (fixType != -1) return;
  Object& bar = GetObject();
  bar.SetSizeDelta({originWidth * ratio, bar.SizeDelta().y});
  Vec3 position = bar.LocalPosition();
  // Half the lost width is taken off the centre. From width 200 at x 0, a ratio of 0.25 gives
  // width 50 and x 0 - 100 + 25 = -75, so the left end stays at -100.
  position.x = originLocalX - originWidth / 2 + originWidth * ratio / 2;
  bar.SetLocalPosition(position);
}

Vec2 ImgFill::GetRightPointLocalPos() {
  TryInit();
  const Object& bar = GetObject();
  return {bar.LocalPosition().x + bar.Size().x / 2, bar.LocalPosition().y};
}

}  // namespace zembrel::frame
