/*
 * Turns styled text into glyphs and clusters, in ems, one paragraph at a time. A paragraph gets
 * its embedding levels, is split into runs of one face, style and level, and each run goes through
 * HarfBuzz, whose glyphs are gathered into clusters in text order. Line breaks are marked on the
 * finished clusters, and Shape then replaces those that stand for sprites. Clusters refer to the
 * shared glyph list by first index and count, so a cluster's glyphs must be appended together.
 */
#include "engine/render/text/shaping.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "engine/core/unicode.h"
#include "engine/render/text/boundaries.h"
#include "engine/render/text/font_library.h"

namespace zembrel {
namespace {

constexpr char16_t kEmojiSelector = u'\uFE0F';
constexpr float kGrowPerWeight = 0.014f / 200;
constexpr float kMaxWeightGap = 300;
constexpr float kBoldGrow = 0.018f;
constexpr float kSpriteGap = 0.12f;

char32_t CharacterAt(std::u16string_view text, int offset) {
  UChar32 character = 0;
  // Reads the whole surrogate pair, whichever half `offset` points at.
  U16_GET(text.data(), 0, offset, static_cast<int>(text.size()), character);
  return character;
}

// A paragraph in display order has lost its first strong letter, so the majority decides.
bool IsMostlyRightToLeft(std::u16string_view text) {
  int balance = 0;
  for (const char16_t unit : text) {
    // A right-to-left letter weighs two others: 3 of them among 5 others give 6 - 5 = 1, which
    // still counts as right to left.
    if (IsLetter(unit)) balance += IsRightToLeft(unit) ? 2 : -1;
  }
  return balance > 0;
}

// Fills in the embedding level of each unit, and says whether the paragraph as a whole runs right to left.
bool ResolveLevels(std::u16string_view text, std::vector<uint8_t>& levels) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::LocalUBiDiPointer bidi(ubidi_open());
  ubidi_setPara(bidi.getAlias(), text.data(), static_cast<int>(text.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  const UBiDiLevel* resolved = ubidi_getLevels(bidi.getAlias(), &status);
  // On failure the levels stay as the caller made them, all zero, so the text runs from the left.
  if (U_FAILURE(status)) return false;
  // ICU's array lives only as long as `bidi`, hence the copy.
  std::copy_n(resolved, levels.size(), levels.begin());
  KeepSignsWithTheirNumbers(text, levels);
  // Odd levels run right to left, even ones left to right.
  return ubidi_getParaLevel(bidi.getAlias()) % 2 == 1;
}

// Puts a right-to-left paragraph that came in display order into reading order. Each line is turned round again when it
// is placed, so nothing moves but that the first line takes the rightmost words.
void ReadFromTheRight(Paragraph& paragraph) {
  std::ranges::reverse(paragraph.clusters);
  bool afterSpace = false;
  for (Cluster& cluster : paragraph.clusters) {
    cluster.level = 1;
    // The breaks found earlier belong to the old order, so they are set anew: a line may start at
    // the first cluster after a space.
    cluster.breakBefore = afterSpace && !cluster.isSpace;
    afterSpace = cluster.isSpace;
  }
  paragraph.rightToLeft = true;
}

// Shapes the paragraphs of one text with a shared buffer and shared boundary finders. It holds
// references, so the text, the library and the output must outlive it.
class Shaper {
 public:
  Shaper(const StyledText& styled, FontLibrary& fonts, std::string_view font, ShapedText& out)
      : styled(styled), fonts(fonts), chain(fonts.ChainOf(font)), out(out) {}

  Paragraph ShapeParagraph(int begin, int end, TextOrder order) {
    const auto text = std::u16string_view(styled.text).substr(begin, end - begin);
    Paragraph paragraph{begin};
    if (text.empty()) return paragraph;

    std::vector<uint8_t> levels(text.size());
    // Text in display order keeps level 0 throughout, so HarfBuzz shapes it from left to right as
    // it stands.
    if (order == TextOrder::Logical) paragraph.rightToLeft = ResolveLevels(text, levels);
    for (const Run& run : SplitIntoRuns(text, begin, levels)) ShapeRun(styled.text, run, paragraph.clusters);

    const std::vector<bool> lineStarts = lines.Find(text);
    // Clusters count from the start of the whole text, `lineStarts` from the start of the
    // paragraph. This must run before ReadFromTheRight, which overwrites the marks.
    for (Cluster& cluster : paragraph.clusters) cluster.breakBefore = lineStarts[cluster.begin - begin];
    if (order == TextOrder::Display && IsMostlyRightToLeft(text)) ReadFromTheRight(paragraph);
    return paragraph;
  }

  Cluster ShapeEllipsis() {
    std::vector<Cluster> dots;
    // The dots take the chain's first face and style 0, the default.
    ShapeRun(u"...", {0, 3, chain.front().face, 0, 0}, dots);
    Cluster joined = dots.front();
    for (size_t i = 1; i < dots.size(); ++i) {
      // The glyphs of the dots follow one another in the list, so one cluster can span them. Each
      // dot moves by the advance before it: with dots 0.3 wide, the second by 0.3 and the third by
      // 0.6.
      out.glyphs[dots[i].firstGlyph].offset.x += joined.advance;
      joined.glyphCount += dots[i].glyphCount;
      joined.advance += dots[i].advance;
    }
    return joined;
  }

 private:
  struct Run {
    // Offsets into the whole text, not the paragraph.
    int begin;
    int end;
    FontFace* face;
    int style;
    uint8_t level;
  };

  std::vector<Run> SplitIntoRuns(std::u16string_view text, int offset, const std::vector<uint8_t>& levels) {
    const std::vector<bool> starts = characters.Find(text);
    std::vector<Run> runs;
    for (int begin = 0, end = 1; end <= static_cast<int>(text.size()); ++end) {
      // Runs are cut only between whole characters as a reader sees them, so a letter and its
      // marks share one face. The entry for the text's end is always set, which closes the last
      // one.
      if (!starts[end]) continue;
      const Run run{offset + begin, offset + end, FaceFor(text.substr(begin, end - begin)),
                    styled.styleAt[offset + begin], levels[begin]};
      const auto looks = [](const Run& r) { return std::tuple(r.face, r.style, r.level); };
      // Neighbours that look alike are joined, since HarfBuzz can kern and connect letters only
      // within a run.
      if (!runs.empty() && looks(runs.back()) == looks(run)) {
        runs.back().end = run.end;
      } else {
        runs.push_back(run);
      }
      begin = end;
    }
    return runs;
  }

  FontFace* FaceFor(std::u16string_view grapheme) {
    const char32_t first = CharacterAt(grapheme, 0);
    // These have no picture of their own, so the first face will do and no search through other
    // fonts is started.
    if (IsControl(first) || first == U'\uFFFC' || u_hasBinaryProperty(first, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
      return chain.front().face;
    }
    // A selector or a character shown as emoji by default is enough. A pictograph that is text by
    // default counts only in a sequence of more than two units, so a lone one stays text.
    const bool emoji = grapheme.find(kEmojiSelector) != grapheme.npos ||
                       u_hasBinaryProperty(first, UCHAR_EMOJI_PRESENTATION) ||
                       (grapheme.size() > 2 && u_hasBinaryProperty(first, UCHAR_EXTENDED_PICTOGRAPHIC));
    return &fonts.FaceFor(chain, first, emoji);
  }

  float GrowOf(const Run& run) const {
    if (run.face->IsColor()) return 0;
    // A face lighter than the chain's first is thickened to match: 200 missing steps of weight add
    // 0.014, and the limit of 300 adds 0.021. A heavier face is left as it is.
    const float gap = std::clamp(chain.front().face->Weight() - run.face->Weight(), 0.0f, kMaxWeightGap);
    return gap * kGrowPerWeight + (styled.styles[run.style].bold ? kBoldGrow : 0);
  }

  // Leaves the glyphs in `buffer`, in the order of the text.
  void RunShaper(std::u16string_view text, const Run& run) {
    constexpr hb_feature_t kNoLigatures{HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, ~0u};
    hb_buffer_clear_contents(buffer.get());
    // HarfBuzz gets the whole text and shapes only the run, so letters at its ends can see their
    // neighbours. Cluster values then are offsets into the whole text, as ShapeRun expects.
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                        run.begin, run.end - run.begin);
    // Set before the guess, which fills in only what is still unset, here the script and language.
    hb_buffer_set_direction(buffer.get(), run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    // A caret must fit between "f" and "i".
    const bool latin = hb_buffer_get_script(buffer.get()) == HB_SCRIPT_LATIN;
    // The feature is passed for Latin alone. Other scripts keep their ligatures.
    hb_shape(run.face->Shaper(), buffer.get(), &kNoLigatures, latin ? 1 : 0);
    // Right-to-left glyphs come out in display order. This restores the text's order but leaves
    // the order inside each cluster alone.
    if (run.level % 2) hb_buffer_reverse_clusters(buffer.get());
  }

  void ShapeRun(std::u16string_view text, const Run& run, std::vector<Cluster>& clusters) {
    RunShaper(text, run);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    // From HarfBuzz's steps to ems at the span's size: an advance of 2048 at scale 1.5 becomes
    // 0.75.
    const float scale = styled.styles[run.style].scale / FontFace::kStepsPerEm;
    const float grow = GrowOf(run);

    // A character's face shows one box where it lacks the character itself, and none for a mark or joined part that
    // it lacks: a run of them, as another player's name may hold, would stand as boxes beside the letter and carry it
    // past the end of any line, since nothing cuts a character in two. Where the letter's glyph stands in its cluster
    // depends on the script: after its marks in one written from the right.
    bool showsBox = false;
    for (unsigned i = 0; i < count; ++i) {
      const int begin = static_cast<int>(infos[i].cluster);
      const char32_t character = CharacterAt(text, begin);
      if (i == 0 || infos[i].cluster != infos[i - 1].cluster) {
        showsBox = !run.face->Has(character);
        // A cluster ends where the next begins, which relies on the text order that RunShaper
        // leaves. The last one keeps the run's end.
        if (i > 0) clusters.back().end = begin;
        clusters.push_back({.begin = begin,
                            .end = run.end,
                            .firstGlyph = static_cast<int>(out.glyphs.size()),
                            .style = run.style,
                            .level = run.level,
                            .isSpace = u_isWhitespace(character) != 0});
      }
      Cluster& cluster = clusters.back();
      // Control characters keep a cluster, so their offsets stay covered, but get no width or
      // glyph. A tab goes on as a space.
      if (IsControl(character) && character != U'\t') continue;
      if (infos[i].codepoint == 0 && !std::exchange(showsBox, false)) continue;
      // Offsets count from the start of the cluster, so a later glyph is moved by the advance of
      // those before it.
      const Vec2 offset = Vec2(positions[i].x_offset, positions[i].y_offset) * scale + Vec2(cluster.advance, 0);
      cluster.advance += positions[i].x_advance * scale;
      // A space keeps its advance but needs no glyph.
      if (cluster.isSpace) continue;
      out.glyphs.push_back({run.face, infos[i].codepoint, offset, grow});
      ++cluster.glyphCount;
    }
  }

  const StyledText& styled;
  FontLibrary& fonts;
  const FontLibrary::Chain& chain;
  ShapedText& out;
  BoundaryFinder characters{Boundary::Character};
  BoundaryFinder lines{Boundary::Line};
  std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer{hb_buffer_create(), &hb_buffer_destroy};
};

void PlaceSprite(Cluster& cluster, Sprite sprite, float scale) {
  const Vec2 size = sprite.Size();
  // Drops the cluster's claim on any glyph shaped for the placeholder. The glyph stays in the
  // list, so the indices of other clusters hold.
  cluster.glyphCount = 0;
  // The width follows the picture's proportions at a fixed height, plus a gap. A sprite that was
  // not found takes no room.
  cluster.advance = sprite ? (kInlineSpriteHeight * size.x / size.y + kSpriteGap) * scale : 0;
  cluster.sprite = std::move(sprite);
}

}  // namespace

ShapedText Shape(StyledText text, FontLibrary& fonts, std::string_view font, TextOrder order,
                 const std::function<Sprite(const std::string&)>& findSprite) {
  ShapedText shaped;
  Shaper shaper(text, fonts, font, shaped);
  // "<=" gives an empty text one paragraph, and a text that ends in a newline an empty last one:
  // for "a\n", `begin` goes 0, 2 and stops at 3.
  for (size_t begin = 0; begin <= text.text.size();) {
    const size_t end = std::min(text.text.find(u'\n', begin), text.text.size());
    Paragraph paragraph = shaper.ShapeParagraph(static_cast<int>(begin), static_cast<int>(end), order);
    for (Cluster& cluster : paragraph.clusters) {
      const SpanStyle& style = text.styles[cluster.style];
      if (!style.sprite.empty()) PlaceSprite(cluster, findSprite ? findSprite(style.sprite) : Sprite(), style.scale);
    }
    shaped.paragraphs.push_back(std::move(paragraph));
    begin = end + 1;
  }
  shaped.ellipsis = shaper.ShapeEllipsis();
  // Moved only after the ellipsis, because the shaper reads the styles through its reference to
  // `text`.
  shaped.styles = std::move(text.styles);
  return shaped;
}

}  // namespace zembrel
