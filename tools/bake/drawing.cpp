/*
 * Turns sheets of SVG symbols into drawings that carry all the markup they refer to. ReadDrawings
 * loads each file into a Sheet, which splits a symbol into its variants, fills in the
 * {placeholders} and gathers the definitions they use. Nested sprites are inlined in a second
 * pass, once all sheets are read and names are known to be unique, so a sprite may contain one
 * from another file. Mistakes in a sheet end the run of these steps with a SourceError that tells
 * the place. Document then wraps the finished content in an <svg> of the final pixel size.
 */
#include "drawing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <pugixml.hpp>
#include <regex>
#include <sstream>

namespace zembrel::bake {

namespace {

using Variables = std::map<std::string, std::string>;

// Stops endless recursion when sprites contain each other: depth counts from 0, and 9 throws.
constexpr int kMaxNesting = 8;

// Works in one pass: rest marks the end of the last match, and inserted text is not searched
// again, so placeholders inside a value stay as they are.
std::string ReplaceMatches(const std::string& text, const std::regex& pattern,
                           const std::function<std::string(const std::smatch&)>& replacement) {
  std::string result;
  auto rest = text.cbegin();
  for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match) {
    result.append(rest, (*match)[0].first);
    result += replacement(*match);
    rest = (*match)[0].second;
  }
  return result.append(rest, text.cend());
}

// Raw format adds no indentation or line breaks to the markup.
std::string Markup(pugi::xml_node node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return std::move(out).str();
}

// Runs from top to bottom: light at the top, body from 55 percent down. The lip colour plays no
// part.
std::string Gradient(const std::string& id, const Trio& trio) {
  return fmt::format(
      R"(<linearGradient id="{}" x2="0" y2="1"><stop stop-color="{}"/><stop offset=".55" stop-color="{}"/></linearGradient>)",
      id, trio.light, trio.body);
}

// Numbers are separated by white space. A missing attribute reads as empty text and so fails like
// a malformed one.
std::array<double, 4> FourNumbers(pugi::xml_attribute attribute, const std::string& where) {
  std::istringstream in(attribute.value());
  std::array<double, 4> numbers{};
  for (double& number : numbers) in >> number;
  if (!in) throw SourceError(where, "viewBox and data-border each take four numbers");
  return numbers;
}

// One SVG file of symbols.
class Sheet {
 public:
  // The parameter has been moved from by the time text is loaded, hence this->file. The palette is
  // kept by reference and must outlive the sheet.
  Sheet(fs::path file, const Palette& palette) : file(std::move(file)), text(ReadFile(this->file)), palette(palette) {
    const auto parsed = document.load_string(text.c_str());
    if (!parsed) throw SourceError(Where(parsed.offset), parsed.description());
    for (const auto& [name, trio] : palette.Colours()) {
      // Palette gradients go in first, so a definition in the sheet with the same id replaces
      // them.
      definitions[name] = Gradient(name, trio);
      AddTrio(paletteVariables, name + ".", trio);
    }
    for (const auto defs : Root().children("defs")) {
      for (const auto definition : defs.children())
        definitions[definition.attribute("id").value()] = Markup(definition);
    }
  }

  void AddDrawingsTo(std::vector<Drawing>& drawings) const {
    if (!Root().child("symbol")) throw SourceError(Where(0), "holds no <symbol>, so it makes no sprite");
    for (const auto symbol : Root().children("symbol")) {
      for (const Variables& variant : Variants(symbol)) drawings.push_back(Draw(symbol, variant));
    }
  }

 private:
  pugi::xml_node Root() const { return document.document_element(); }

  std::string Where(ptrdiff_t offset) const {
    return fmt::format("{}:{}", file.string(), 1 + std::count(text.begin(), text.begin() + offset, '\n'));
  }

  static void AddTrio(Variables& variables, const std::string& prefix, const Trio& trio) {
    variables[prefix + "light"] = trio.light;
    variables[prefix + "body"] = trio.body;
    variables[prefix + "lip"] = trio.lip;
  }

  // Each row of variables becomes one drawing. Two <variant> elements and three colours give six
  // rows; a symbol with neither gives one empty row, and so one drawing.
  std::vector<Variables> Variants(pugi::xml_node symbol) const {
    std::vector<Variables> rows;
    for (const auto variant : symbol.children("variant")) {
      Variables& row = rows.emplace_back();
      for (const auto attribute : variant.attributes()) row[attribute.name()] = attribute.value();
    }
    if (rows.empty()) rows.emplace_back();

    const auto words = SplitWords(symbol.attribute("data-colours").value());
    if (words.empty()) return rows;
    std::vector<Variables> coloured;
    for (const std::string& word : words) {
      for (const std::string& colour : palette.Expand(word)) {
        // Overwrites a "colour" that the <variant> itself may have set.
        for (const Variables& row : rows) coloured.emplace_back(row)["colour"] = colour;
      }
    }
    return coloured;
  }

  std::string Substitute(const std::string& markup, const Variables& variables, const std::string& where) const {
    static const std::regex kVariable(R"(\{([a-z0-9_.]+)\})");
    return ReplaceMatches(markup, kVariable, [&](const std::smatch& match) {
      // The variant's own values win over palette entries such as "name.light".
      for (const Variables* scope : {&variables, &paletteVariables}) {
        if (const auto found = scope->find(match[1]); found != scope->end()) return found->second;
      }
      throw SourceError(where, fmt::format("{} has no value here", match.str()));
    });
  }

  // Only the definitions that a drawing uses become part of it, so editing another leaves its digest alone.
  void CollectDefinitions(const std::string& markup, const Variables& variables, const std::string& where,
                          Variables& used) const {
    static const std::regex kReference(R"re((?:url\(|href=")#([\w.-]+))re");
    for (std::sregex_iterator match(markup.begin(), markup.end(), kReference), end; match != end; ++match) {
      const std::string id = (*match)[1];
      // Skips ids that the markup defines itself or that are already collected. Since used[id] is
      // filled before the recursion, definitions that refer to each other do not loop.
      if (used.contains(id) || markup.find(fmt::format("id=\"{}\"", id)) != std::string::npos) continue;
      const auto definition = definitions.find(id);
      if (definition == definitions.end()) throw SourceError(where, fmt::format("#{} is not in <defs>", id));
      // Placeholders are filled per drawing, so one definition can take a different colour in each
      // variant.
      used[id] = Substitute(definition->second, variables, where);
      CollectDefinitions(used[id], variables, where, used);
    }
  }

  // Takes its variables by value because a colour adds light, body, lip and fill to them.
  std::string Content(pugi::xml_node symbol, Variables variables, const std::string& where) const {
    Variables used;
    if (const auto colour = variables.find("colour"); colour != variables.end()) {
      const auto trio = palette.Find(colour->second);
      if (!trio) throw SourceError(where, fmt::format("the palette has no colour \"{}\"", colour->second));
      AddTrio(variables, "", *trio);
      variables["fill"] = "url(#variant-fill)";
      // Entered before CollectDefinitions runs, which would otherwise look for this id in the
      // sheet's definitions and throw.
      used["variant-fill"] = Gradient("variant-fill", *trio);
    }
    std::string body;
    for (const auto child : symbol.children()) {
      // A <variant> holds values for the placeholders and is not part of the picture.
      if (child.name() != std::string_view("variant")) body += Substitute(Markup(child), variables, where);
    }
    CollectDefinitions(body, variables, where, used);
    std::string defs;
    // The map is ordered by id, so the same definitions give the same text whatever order they
    // were found in.
    for (const auto& [id, definition] : used) defs += definition;
    return fmt::format("<defs>{}</defs>{}", defs, body);
  }

  Drawing Draw(pugi::xml_node symbol, const Variables& variant) const {
    Drawing drawing;
    drawing.file = file;
    // Set before the rest, since the steps below report their errors with it.
    drawing.where = Where(symbol.offset_debug());
    drawing.name = Substitute(symbol.attribute("id").value(), variant, drawing.where);
    drawing.content = Content(symbol, variant, drawing.where);
    drawing.viewBox = symbol.attribute("viewBox").value();
    const auto box = FourNumbers(symbol.attribute("viewBox"), drawing.where);
    drawing.width = box[2];
    drawing.height = box[3];
    // The symbol's own scale comes first, then the one on the root element, then 1.
    drawing.pixelsPerUnit = symbol.attribute("data-scale").as_double(Root().attribute("data-scale").as_double(1));
    drawing.standalone = symbol.attribute("data-standalone").as_bool();
    if (const auto border = symbol.attribute("data-border")) drawing.border = FourNumbers(border, drawing.where);

    const auto [left, top, right, bottom] = drawing.border;
    if (drawing.name.empty()) throw SourceError(drawing.where, "a <symbol> needs an id");
    if (drawing.PixelWidth() < 1 || drawing.PixelHeight() < 1) throw SourceError(drawing.where, "has no size");
    // The borders must leave something between them: at width 40, left and right of 20 each are
    // refused, 19 each pass.
    if (left + right >= drawing.width || top + bottom >= drawing.height) {
      throw SourceError(drawing.where, "data-border leaves no middle to stretch");
    }
    return drawing;
  }

  // Must stay declared before text, whose initializer reads from this path.
  fs::path file;
  std::string text;
  const Palette& palette;
  pugi::xml_document document;
  Variables definitions;
  Variables paletteVariables;
};

using DrawingsByName = std::map<std::string, const Drawing*>;

// Replaces each <sprite name="..."/> by that drawing, with its ids made unique.
std::string InlineSprites(const Drawing& drawing, const DrawingsByName& drawings, int depth) {
  // Expects name as the first attribute; the others are captured and carried over to the nested
  // <svg>.
  static const std::regex kSprite(R"re(<sprite name="([^"]*)"([^>]*)/>)re");
  static const std::regex kId(R"re(( id="|url\(#|href="#))re");
  if (depth > kMaxNesting) throw SourceError(drawing.where, "contains itself");
  int count = 0;
  return ReplaceMatches(drawing.content, kSprite, [&](const std::smatch& match) {
    const auto inner = drawings.find(match[1]);
    if (inner == drawings.end()) throw SourceError(drawing.where, fmt::format("no sprite \"{}\"", match.str(1)));
    const std::string content = InlineSprites(*inner->second, drawings, depth + 1);
    // Ids and the references to them get the same prefix, so they still match. Prefixes stack with
    // nesting: "glow" becomes "s0-glow" in its parent and "s1-s0-glow" if that parent is the
    // second sprite inlined one level up.
    return fmt::format(R"(<svg viewBox="{}"{}>{}</svg>)", inner->second->viewBox, match.str(2),
                       std::regex_replace(content, kId, fmt::format("$&s{}-", count++)));
  });
}

}  // namespace

// Rounds to the nearest pixel, halves upward: 33 units at a scale of 0.5 are 16.5 and give 17.
int Drawing::PixelWidth() const { return static_cast<int>(std::lround(width * pixelsPerUnit)); }

int Drawing::PixelHeight() const { return static_cast<int>(std::lround(height * pixelsPerUnit)); }

// Rounding can change the proportions a little, so the aspect ratio is released to let the viewBox
// fill the whole pixel size.
std::string Drawing::Document() const {
  return fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}" viewBox="{}" preserveAspectRatio="none" )"
      R"(font-family="'M PLUS 2'" font-weight="900">{}</svg>)",
      PixelWidth(), PixelHeight(), viewBox, content);
}

std::vector<Drawing> ReadDrawings(const fs::path& folder, const Palette& palette) {
  std::vector<Drawing> drawings;
  for (const fs::path& file : ListFiles(folder, ".svg")) Sheet(file, palette).AddDrawingsTo(drawings);

  // Holds pointers into drawings, so the vector must be complete by now and must not grow while
  // the map is in use.
  DrawingsByName byName;
  for (const Drawing& drawing : drawings) {
    const auto [first, isNew] = byName.emplace(drawing.name, &drawing);
    if (!isNew) {
      throw SourceError(drawing.where,
                        fmt::format("\"{}\" is already drawn at {}", drawing.name, first->second->where));
    }
  }
  // A drawing inlined earlier in this loop has no <sprite> left, so later ones can take its
  // content as it is.
  for (Drawing& drawing : drawings) drawing.content = InlineSprites(drawing, byName, 0);
  return drawings;
}

}  // namespace zembrel::bake
