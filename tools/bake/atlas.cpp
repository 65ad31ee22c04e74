/*
 * Packs drawings into atlas pages, describes them in a JSON index and lays out a labelled contact
 * sheet. BakeArt groups the drawings by SVG file, and Pack sorts each group and offers each
 * drawing to the pages until one takes it. Positions are settled during packing and shared by the
 * index and by Render, so the rectangles in the JSON match the pixels. Rendering itself is handed
 * to the oven as a closure, next to a text made from the same drawings. Standalone drawings skip
 * the packing and the index.
 */
#include "atlas.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "picture.h"

namespace zembrel::bake {

namespace {

// A page is what the game reads and frees at once. One of this size is read within a frame, and brings along little
// that the screen does not show.
constexpr int kPageSize = 512;
// Applies to the first sprite of a page; later ones must fit within kPageSize.
constexpr int kLargestPageSize = 2048;
// Edges are repeated this far and cells start on multiples of it, so mipmap levels 0 to 3 never mix two sprites.
constexpr int kPadding = 8;

// x and y are the corner of the sprite itself, kPadding inside its cell.
struct Placed {
  Drawing drawing;
  int x = 0;
  int y = 0;
};

// Rounds up to a multiple of kPadding, then adds padding on both sides: 100 pixels become 104,
// then 120.
int CellSize(int pixels) { return (pixels + kPadding - 1) / kPadding * kPadding + 2 * kPadding; }

// Fills shelves from the top. Sprites must come tallest first. One that is larger than a page gets a page to itself.
class Page {
 public:
  bool TryAdd(const Drawing& drawing) {
    // A page that its first sprite stretched past 512 takes nothing more.
    if (std::max(width, height) > kPageSize) return false;
    const int limit = sprites.empty() ? kLargestPageSize : kPageSize;
    const int cellWidth = CellSize(drawing.PixelWidth());
    // Height is not compared here: with the tallest first, no later sprite is higher than the one
    // that opened the shelf.
    auto shelf = std::ranges::find_if(shelves, [&](const Shelf& s) { return s.used + cellWidth <= limit; });
    if (shelf == shelves.end()) {
      const int cellHeight = CellSize(drawing.PixelHeight());
      // Both checks come before the shelf is added, so a refused drawing leaves the page
      // unchanged.
      if (height + cellHeight > limit || cellWidth > limit) return false;
      shelf = shelves.insert(shelves.end(), {.top = height});
      height += cellHeight;
    }
    sprites.push_back({drawing, shelf->used + kPadding, shelf->top + kPadding});
    shelf->used += cellWidth;
    width = std::max(width, shelf->used);
    return true;
  }

  std::string Recipe() const {
    std::string recipe;
    for (const Placed& sprite : sprites) recipe += sprite.drawing.Document();
    return recipe;
  }

  std::string Render() const {
    Picture page(width, height);
    for (const Placed& sprite : sprites) page.Paste(Rasterize(sprite.drawing), sprite.x, sprite.y, kPadding);
    return page.PremultipliedPng();
  }

  std::vector<Placed> sprites;
  int width = 0;
  int height = 0;

 private:
  struct Shelf {
    int top = 0;
    int used = 0;
  };
  std::vector<Shelf> shelves;
};

std::vector<Page> Pack(std::vector<Drawing> drawings) {
  // The height is negated to put the tallest first, and the name breaks ties, so equal input gives
  // equal pages.
  std::ranges::sort(drawings, {},
                    [](const Drawing& drawing) { return std::pair(-drawing.PixelHeight(), drawing.name); });
  std::vector<Page> pages;
  for (const Drawing& drawing : drawings) {
    // TryAdd places the drawing when it succeeds, and any_of stops there, so it lands on one page.
    if (std::ranges::any_of(pages, [&](Page& page) { return page.TryAdd(drawing); })) continue;
    // A fresh page refuses a side whose cell exceeds 2048: 2032 pixels give exactly 2048 and fit,
    // 2033 give 2056 and throw.
    if (!pages.emplace_back().TryAdd(drawing)) {
      throw SourceError(drawing.where,
                        fmt::format("is larger than {} pixels; lower its data-scale", kLargestPageSize - 2 * kPadding));
    }
  }
  return pages;
}

nlohmann::json IndexEntry(const Placed& sprite, size_t page) {
  const Drawing& drawing = sprite.drawing;
  nlohmann::json entry = {{"page", page},
                          {"rect", {sprite.x, sprite.y, drawing.PixelWidth(), drawing.PixelHeight()}},
                          {"ppu", drawing.pixelsPerUnit}};
  if (drawing.border != decltype(drawing.border){}) entry["border"] = drawing.border;
  return entry;
}

}  // namespace

std::string BakeArt(const fs::path& folder, const Palette& palette, Oven& oven) {
  std::map<std::string, std::vector<Drawing>> groups;
  for (const Drawing& drawing : ReadDrawings(folder, palette)) {
    if (drawing.standalone) {
      // The "alone" prefix keeps this text different from the recipe of a page that holds just the
      // same drawing.
      oven.Order(drawing.name + ".png", "alone" + drawing.Document(), [drawing] { return Rasterize(drawing).Png(); });
    } else {
      // The key is the path below the folder without its extension, so ui/hud.svg yields
      // atlas/ui/hud-0.png and so on.
      groups[drawing.file.lexically_relative(folder).replace_extension().generic_string()].push_back(drawing);
    }
  }

  auto pages = nlohmann::json::array();
  auto sprites = nlohmann::json::object();
  for (const auto& [group, drawings] : groups) {
    int number = 0;
    for (const Page& page : Pack(drawings)) {
      const std::string path = fmt::format("atlas/{}-{}.png", group, number++);
      // The page is not in the array yet, so the current size is the index it is about to get.
      for (const Placed& sprite : page.sprites) sprites[sprite.drawing.name] = IndexEntry(sprite, pages.size());
      pages.push_back({{"file", path}, {"width", page.width}, {"height", page.height}});
      oven.Order(path, page.Recipe(), [page] { return page.Render(); });
    }
  }
  return nlohmann::json{{"pages", pages}, {"sprites", sprites}}.dump();
}

std::string ContactSheet(const std::vector<Drawing>& drawings) {
  constexpr int kColumns = 10;
  constexpr int kCell = 176;
  constexpr double kMargin = 18;
  constexpr double kRoom = kCell - 2 * kMargin;
  // Rounds up, so 23 drawings take 3 rows; an empty list still gets one row and thus a picture
  // with a height.
  const int rows = std::max(1, (static_cast<int>(drawings.size()) + kColumns - 1) / kColumns);
  const Picture sheet(kColumns * kCell, rows * kCell);
  cairo_t* cairo = sheet.Context();
  cairo_set_source_rgb(cairo, 0.27, 0.14, 0.45);
  cairo_paint(cairo);
  cairo_set_font_size(cairo, 15);
  for (size_t i = 0; i < drawings.size(); ++i) {
    const Picture sprite = Rasterize(drawings[i]);
    // Shrinks to the 140 pixels of room but never enlarges: a sprite 280 wide is drawn at 0.5.
    const double scale = std::min({1.0, kRoom / sprite.Width(), kRoom / sprite.Height()});
    const size_t row = i / kColumns;
    cairo_save(cairo);
    cairo_translate(cairo, i % kColumns * kCell + kMargin, row * kCell + kMargin / 2);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    // The name is drawn before the scaling below, so its size does not depend on the sprite's.
    cairo_move_to(cairo, 0, kRoom + kMargin);
    cairo_show_text(cairo, drawings[i].name.c_str());
    cairo_scale(cairo, scale, scale);
    cairo_set_source_surface(cairo, sprite.Surface(), 0, 0);
    cairo_paint(cairo);
    cairo_restore(cairo);
  }
  return sheet.Png();
}

}  // namespace zembrel::bake
