#include "engine/render/text/text_layout.h"

#include <unicode/ubidi.h>

#include <limits>
#include <span>

namespace zembrel {
namespace {

constexpr float kUnlimited = std::numeric_limits<float>::infinity();
// A box sized to its text must still hold it after rounding.
constexpr float kSlack = 0.05f;
// The blank above and below the letters, in ems, that may stick out of a box.
constexpr float kLeading = 0.3f;
constexpr int kShrinkSteps = 7;
// Longer than any character that a text means to show whole, such as a family of emoji: one made of a letter and a run
// of marks that each take room, as another player's name may hold.
constexpr int kMostUnitsOfAWholeCharacter = 16;

// A line before it is placed. Lengths are in ems.
struct Row {
  const Paragraph* paragraph;
  std::span<const Cluster> clusters;
  bool splitsWord = false;
  bool ellipsis = false;
};

std::span<const Cluster> WithoutEndSpaces(std::span<const Cluster> clusters) {
  while (!clusters.empty() && clusters.back().isSpace) clusters = clusters.first(clusters.size() - 1);
  return clusters;
}

float WidthOf(std::span<const Cluster> clusters) {
  float width = 0;
  for (const Cluster& cluster : clusters) width += cluster.advance;
  return width;
}

Row TakeRow(const Paragraph& paragraph, std::span<const Cluster> rest, float maxWidth) {
  size_t lastBreak = 0;
  float width = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i].breakBefore) lastBreak = i;
    width += rest[i].advance;
    if (width > maxWidth && i > 0 && !rest[i].isSpace) {
      return {&paragraph, rest.first(lastBreak > 0 ? lastBreak : i), lastBreak == 0};
    }
  }
  return {&paragraph, rest};
}

class Typesetter {
 public:
  Typesetter(const ShapedText& text, const TextBox& box, float size)
      : text(text),
        box(box),
        size(size),
        maxWidth(box.rect.size.x > 0 ? (box.rect.size.x + kSlack) / size : kUnlimited),
        maxHeight(box.rect.size.y > 0 ? (box.rect.size.y + kSlack) / size + kLeading : kUnlimited) {
    for (const Paragraph& paragraph : text.paragraphs) {
      std::span<const Cluster> rest = paragraph.clusters;
      do {
        rows.push_back(TakeRow(paragraph, rest, box.wrap ? maxWidth : kUnlimited));
        rest = rest.subspan(rows.back().clusters.size());
      } while (!rest.empty());
    }
  }

  bool Fits(bool wholeWords) const {
    const auto fits = [&](const Row& row) { return Width(row) <= maxWidth && !(wholeWords && row.splitsWord); };
    return Height() <= maxHeight && std::ranges::all_of(rows, fits);
  }

  void Truncate() {
    // The most rows that fit as they are, found in one pass: a text of thousands of lines keeps only its first few.
    size_t fitting = 1;
    float above = 0;
    for (size_t count = 1; count <= rows.size(); ++count) {
      const float lineHeight = kLineHeight * Scale(rows[count - 1]);
      if (above + lineHeight <= maxHeight) fitting = count;
      above += lineHeight * box.lineSpacing;
    }
    // The last row kept runs on to its paragraph's end, to be cut with an ellipsis below.
    const auto keep = [&](size_t count) {
      rows.resize(count);
      Row& last = rows.back();
      last.clusters = {last.clusters.data(), std::to_address(last.paragraph->clusters.end())};
      last.ellipsis = true;
    };
    if (fitting < rows.size()) keep(fitting);
    // A last row made longer may take a larger scale.
    while (rows.size() > 1 && Height() > maxHeight) keep(rows.size() - 1);
    for (Row& row : rows) {
      if (Width(row) > maxWidth && (row.clusters.size() > 1 || IsOneLongCharacter(row.clusters))) row.ellipsis = true;
      if (row.ellipsis) Cut(row);
    }
  }

  // A text that may spill out of its box still gives a character made longer than its line the ellipsis, as no line
  // can break it: another player's chat text of one joined run of emoji would run out of its bubble and off the screen.
  void CutLongCharacters() {
    if (!box.wrap || box.keepsEveryCharacter) return;
    for (Row& row : rows) {
      if (!IsOneLongCharacter(WithoutEndSpaces(row.clusters)) || Width(row) <= maxWidth) continue;
      row.ellipsis = true;
      Cut(row);
    }
  }

  TextLayout Place() const {
    TextLayout layout;
    layout.size = size;
    Vec2 extent(0, Height() * size);
    for (const Row& row : rows) extent.x = std::max(extent.x, Width(row) * size);
    layout.bounds = {box.rect.min + (box.rect.size - extent) * box.align, extent};

    float top = layout.bounds.Max().y;
    for (const Row& row : rows) {
      // The lines of a right-to-left paragraph start at the block's right side.
      const float align = row.paragraph->rightToLeft && box.align.x == 0 ? 1 : box.align.x;
      const Vec2 lineSize(Width(row) * size, kLineHeight * Scale(row) * size);
      layout.lines.push_back(
          PlaceRow(row, {{layout.bounds.min.x + (extent.x - lineSize.x) * align, top - lineSize.y}, lineSize}));
      layout.truncated |= row.ellipsis;
      top -= lineSize.y * box.lineSpacing;
    }
    return layout;
  }

 private:
  static bool IsOneLongCharacter(std::span<const Cluster> clusters) {
    return clusters.size() == 1 && clusters.front().end - clusters.front().begin > kMostUnitsOfAWholeCharacter;
  }

  // Keeps what fits before the ellipsis.
  void Cut(Row& row) const {
    size_t kept = 0;
    for (float width = text.ellipsis.advance; kept < row.clusters.size(); ++kept) {
      width += row.clusters[kept].advance;
      if (width > maxWidth) break;
    }
    row.clusters = WithoutEndSpaces(row.clusters.first(kept));
  }

  float Width(const Row& row) const {
    return WidthOf(WithoutEndSpaces(row.clusters)) + (row.ellipsis ? text.ellipsis.advance : 0);
  }

  float Scale(const Row& row) const {
    float scale = row.clusters.empty() ? 1 : 0;
    for (const Cluster& cluster : row.clusters) scale = std::max(scale, text.styles[cluster.style].scale);
    return scale;
  }

  float Height() const {
    float height = 0;
    for (const Row& row : rows) height += kLineHeight * Scale(row) * (&row == &rows.back() ? 1 : box.lineSpacing);
    return height;
  }

  TextLine PlaceRow(const Row& row, const Rect& rect) const {
    const bool rightToLeft = row.paragraph->rightToLeft;
    const size_t inked = WithoutEndSpaces(row.clusters).size();
    std::vector<UBiDiLevel> levels(row.clusters.size() + row.ellipsis, rightToLeft);
    for (size_t i = 0; i < inked; ++i) levels[i] = row.clusters[i].level;
    std::vector<int32_t> visualOrder(levels.size());
    ubidi_reorderVisual(levels.data(), static_cast<int>(levels.size()), visualOrder.data());

    TextLine line{.clusters = {},
                  .rect = rect,
                  .baseline = rect.Center().y - kCapHeight / 2 * Scale(row) * size,
                  .begin = row.clusters.empty() ? row.paragraph->begin : row.clusters.front().begin,
                  .end = row.clusters.empty() ? row.paragraph->begin : row.clusters.back().end,
                  .rightToLeft = rightToLeft};
    float x = rect.min.x - (rightToLeft ? WidthOf(row.clusters.subspan(inked)) * size : 0);
    for (const size_t index : visualOrder) {
      const Cluster& cluster = index < row.clusters.size() ? row.clusters[index] : text.ellipsis;
      line.clusters.push_back({&cluster, x});
      x += cluster.advance * size;
    }
    return line;
  }

  const ShapedText& text;
  const TextBox& box;
  float size;
  float maxWidth;
  float maxHeight;
  std::vector<Row> rows;
};

float LargestSizeThatFits(const ShapedText& text, const TextBox& box) {
  float low = std::min(box.minSize, box.size);
  float high = box.size;
  // A word is split only when no size would keep it whole.
  const bool wholeWords = Typesetter(text, box, low).Fits(true);
  if (Typesetter(text, box, high).Fits(wholeWords)) return high;
  for (int step = 0; step < kShrinkSteps; ++step) {
    const float middle = (low + high) / 2;
    (Typesetter(text, box, middle).Fits(wholeWords) ? low : high) = middle;
  }
  return low;
}

// The x of the side where reading enters the cluster, or leaves it.
float EdgeOf(const PlacedCluster& placed, bool leaving, float size) {
  const bool rightToLeft = placed.cluster->level % 2 == 1;
  return placed.x + (leaving != rightToLeft ? placed.cluster->advance * size : 0);
}

}  // namespace

TextLayout LayOut(const ShapedText& text, const TextBox& box) {
  Typesetter typesetter(text, box, box.overflow == TextOverflow::Shrink ? LargestSizeThatFits(text, box) : box.size);
  if (box.overflow == TextOverflow::Overflow) {
    typesetter.CutLongCharacters();
  } else {
    typesetter.Truncate();
  }
  return typesetter.Place();
}

const TextLine& TextLayout::LineAt(int offset) const {
  const TextLine* line = &lines.front();
  for (const TextLine& candidate : lines) {
    if (candidate.begin <= offset) line = &candidate;
  }
  return *line;
}

Rect TextLayout::CaretAt(int offset) const {
  const TextLine& line = LineAt(offset);
  float x = line.rect.min.x;
  for (const PlacedCluster& placed : line.clusters) {
    if (placed.cluster->begin == offset && offset == line.begin) x = EdgeOf(placed, false, size);
    if (placed.cluster->begin < offset && offset <= placed.cluster->end) x = EdgeOf(placed, true, size);
  }
  return {{x, line.rect.min.y}, {0, line.rect.size.y}};
}

int TextLayout::OffsetAt(Vec2 point) const {
  const auto line = std::ranges::min_element(lines, {}, [&](auto& l) { return std::abs(l.rect.Center().y - point.y); });
  // The end of a wrapped line is the start of the next, where the caret would show.
  const int taken = line + 1 == lines.end() ? -1 : line[1].begin;
  int best = line->begin;
  float bestDistance = kUnlimited;
  for (const PlacedCluster& placed : line->clusters) {
    for (const bool leaving : {false, true}) {
      const int offset = leaving ? placed.cluster->end : placed.cluster->begin;
      const float distance = std::abs(EdgeOf(placed, leaving, size) - point.x);
      if (distance < bestDistance && offset != taken) {
        best = offset;
        bestDistance = distance;
      }
    }
  }
  return best;
}

std::vector<Rect> TextLayout::RangeRects(int begin, int end) const {
  std::vector<Rect> rects;
  for (const TextLine& line : lines) {
    for (const auto& [cluster, x] : line.clusters) {
      if (cluster->begin < begin || cluster->begin >= end) continue;
      rects.push_back({{x, line.rect.min.y}, {cluster->advance * size, line.rect.size.y}});
    }
  }
  return rects;
}

}  // namespace zembrel
