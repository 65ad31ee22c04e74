/*
 * Turns JSON text into a Value tree, and a Value tree back into JSON text. Reading is a single
 * pass: JsonReader checks the syntax and reports what it finds to ValueBuilder, which hangs
 * finished nodes on the containers still open. As soon as a step returns false the reading stops,
 * and FromJson throws instead of handing out a half-built tree. Writing is a recursive walk that
 * appends to one string. A list does not come back as a list: [5] is read as the child "0" and
 * written as {"0":5}.
 */
#include <fmt/format.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "realtime/model/error.h"
#include "realtime/model/value.h"

namespace zembrel::realtime {
namespace {

// The deepest tree, and the frame around it.
constexpr size_t kMaxNesting = kMaxDepth + 8;

// Builds a Value without recursion, and gives up as soon as the text nests too deeply.
class ValueBuilder {
 public:
  // Stays null until the outermost value is complete, because Add sets it only when no container
  // is open.
  Value result;

  bool Null() { return Add(nullptr); }
  bool Boolean(bool flag) { return Add(flag); }
  bool Integer(int64_t number) { return Add(number); }
  // Integers without a minus sign arrive here. One above the int64_t range becomes a double, so
  // 9223372036854775808 is kept as about 9.22e18 instead of wrapping to a negative number.
  bool Unsigned(uint64_t number) {
    return number > std::numeric_limits<int64_t>::max() ? Add(static_cast<double>(number)) : Add(number);
  }
  bool Float(double number) { return Add(number); }
  bool String(std::string&& text) { return Add(std::move(text)); }
  // The container is pushed before the check, so kMaxNesting open containers pass and one more
  // fails. After a failure it stays open, and the caller must stop.
  bool Open(bool isArray) {
    open.push_back({.isArray = isArray});
    return open.size() <= kMaxNesting;
  }
  // Needs an open container. It is popped first so that Add puts the node into the container
  // around it, whose key has been waiting there since Key was called.
  bool Close() {
    Value node(std::move(open.back().children));
    open.pop_back();
    return Add(std::move(node));
  }
  void Key(std::string&& key) { open.back().key = std::move(key); }

 private:
  struct Container {
    bool isArray = false;
    Value::Map children;
    std::string key;
  };

  bool Add(Value value) {
    if (open.empty()) {
      result = std::move(value);
      return true;
    }
    Container& parent = open.back();
    // A list item's key is the number of children so far. Nulls are inserted too, so the items
    // after one keep their index: [null,7] puts 7 under "1".
    std::string key = parent.isArray ? std::to_string(parent.children.size()) : std::move(parent.key);
    // A repeated key overwrites the earlier value: {"a":1,"a":2} keeps 2. The end is only a hint,
    // which makes keys that arrive in order cheap to insert.
    parent.children.insert_or_assign(parent.children.end(), std::move(key), std::move(value));
    return true;
  }

  std::vector<Container> open;
};

// Reads JSON text (RFC 8259, UTF-8, an optional byte order mark) into a builder, a run of plain characters at a time.
// It accepts and refuses exactly what a strict reader does: no comments, no trailing commas, no lone surrogates, no
// number that does not fit a double.
class JsonReader {
 public:
  JsonReader(std::string_view text, ValueBuilder& builder)
      : at(text.data()), end(text.data() + text.size()), builder(builder) {}

  // For {"a":[1,2]}, ReadValue opens the object and takes its key, opens the list, then reads 1.
  // The comma leads back for 2, after which the inner loop closes both containers and finds the
  // end of the text.
  bool Read() {
    if (end - at >= 3 && std::string_view(at, 3) == "\xEF\xBB\xBF") at += 3;
    std::vector<bool> arrays;  // the open containers, innermost last: true for an array
    for (;;) {
      const Step step = ReadValue(arrays);
      if (step == Step::Failed) return false;
      if (step == Step::Opened) continue;
      // After a value: close what ends here, then either the next item or the end of the text.
      for (;;) {
        SkipSpace();
        if (arrays.empty()) return at == end;
        if (at == end) return false;
        if (*at == ',') {
          ++at;
          if (!arrays.back() && !ReadKey()) return false;
          break;
        }
        if (*at != (arrays.back() ? ']' : '}')) return false;
        ++at;
        arrays.pop_back();
        if (!builder.Close()) return false;
      }
    }
  }

 private:
  void SkipSpace() {
    while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
  }

  bool Take(char c) {
    SkipSpace();
    if (at == end || *at != c) return false;
    ++at;
    return true;
  }

  // Does not look at what follows the word: "truex" passes here, and Read then refuses the x.
  bool TakeWord(std::string_view word) {
    if (static_cast<size_t>(end - at) < word.size() || std::string_view(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }

  enum class Step { Failed, Done, Opened };

  static Step StepOf(bool done) { return done ? Step::Done : Step::Failed; }

  // One value whole, or the opening of a container that is not empty (with an object's first key).
  Step ReadValue(std::vector<bool>& arrays) {
    SkipSpace();
    if (at == end) return Step::Failed;
    switch (*at) {
      case '{':
      case '[': {
        const bool isArray = *at++ == '[';
        if (!builder.Open(isArray)) return Step::Failed;
        SkipSpace();
        // An empty container is closed at once and never enters `arrays`. Left to the next
        // ReadValue, its closing bracket would be refused as the start of a value.
        if (at != end && *at == (isArray ? ']' : '}')) {
          ++at;
          return StepOf(builder.Close());
        }
        arrays.push_back(isArray);
        return isArray || ReadKey() ? Step::Opened : Step::Failed;
      }
      case '"': {
        std::string text;
        return StepOf(ReadString(text) && builder.String(std::move(text)));
      }
      case 't': return StepOf(TakeWord("true") && builder.Boolean(true));
      case 'f': return StepOf(TakeWord("false") && builder.Boolean(false));
      case 'n': return StepOf(TakeWord("null") && builder.Null());
      // Whatever starts no other value ends up here and fails for want of a digit, as does the
      // bracket after the trailing comma in [1,].
      default: return StepOf(ReadNumber());
    }
  }

  bool ReadKey() {
    SkipSpace();
    std::string key;
    // ReadString skips its first character unseen, so the quote has to be checked before the call.
    if (at == end || *at != '"' || !ReadString(key) || !Take(':')) return false;
    builder.Key(std::move(key));
    return true;
  }

  bool ReadString(std::string& text) {
    ++at;  // the opening quote
    for (;;) {
      const char* run = at;
      while (at != end && IsPlain(*at)) ++at;
      text.append(run, at);
      if (at == end) return false;
      const auto c = static_cast<unsigned char>(*at);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!ReadEscape(text)) return false;
      } else if (!ReadMultiByte(text)) {
        return false;
      }
    }
  }

  static bool IsPlain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  }

  bool ReadEscape(std::string& text) {
    if (++at == end) return false;
    switch (*at++) {
      case '"': text += '"'; return true;
      case '\\': text += '\\'; return true;
      case '/': text += '/'; return true;
      case 'b': text += '\b'; return true;
      case 'f': text += '\f'; return true;
      case 'n': text += '\n'; return true;
      case 'r': text += '\r'; return true;
      case 't': text += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    uint32_t code = 0;
    if (!ReadHex(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (!TakeWord("\\u") || !ReadHex(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(text, code);
    return true;
  }

  bool ReadHex(uint32_t& code) {
    if (end - at < 4) return false;
    const auto [next, error] = std::from_chars(at, at + 4, code, 16);
    // from_chars also succeeds on a shorter run, such as the two digits of "12G4", so the end it
    // reached must be compared as well.
    if (error != std::errc() || next != at + 4 || *at == '+' || *at == '-') return false;
    at += 4;
    return true;
  }

  // 0x1F600 becomes the bytes F0 9F 98 80. ReadEscape passes no surrogate and nothing above
  // 0x10FFFF, so four bytes are enough.
  static void AppendUtf8(std::string& text, uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A well-formed UTF-8 sequence of two to four bytes: no overlong form, no surrogate, nothing above U+10FFFF.
  bool ReadMultiByte(std::string& text) {
    const auto lead = static_cast<unsigned char>(*at);
    int more = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      // Only the second byte has a narrower range: after E0 or F0 a lower one would be overlong,
      // after ED a higher one would be a surrogate, and after F4 it would exceed U+10FFFF.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end - at <= more) return false;
    for (int i = 1; i <= more; ++i) {
      const auto byte = static_cast<unsigned char>(at[i]);
      if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return false;
    }
    text.append(at, at + more + 1);
    at += more + 1;
    return true;
  }

  static bool IsDigit(const char* at, const char* end) { return at != end && *at >= '0' && *at <= '9'; }

  bool ReadNumber() {
    const char* const start = at;
    const bool negative = *at == '-';
    if (negative) ++at;
    if (!IsDigit(at, end)) return false;
    // Nothing is consumed after a leading zero, so in "01" the 1 is left over and Read refuses it.
    if (*at++ != '0') {
      while (IsDigit(at, end)) ++at;
    }
    bool isFloat = false;
    if (at != end && *at == '.') {
      isFloat = true;
      if (!IsDigit(++at, end)) return false;
      while (IsDigit(at, end)) ++at;
    }
    if (at != end && (*at == 'e' || *at == 'E')) {
      isFloat = true;
      if (++at != end && (*at == '+' || *at == '-')) ++at;
      if (!IsDigit(at, end)) return false;
      while (IsDigit(at, end)) ++at;
    }
    if (!isFloat) {
      // An integer that fits; one that does not is read as a double, as a strict reader does.
      if (negative) {
        // "-0" has no fraction or exponent, so it becomes the integer 0 and loses its sign; "-0.0"
        // stays a double.
        int64_t number = 0;
        if (std::from_chars(start, at, number).ec == std::errc()) return builder.Integer(number);
      } else {
        uint64_t number = 0;
        if (std::from_chars(start, at, number).ec == std::errc()) return builder.Unsigned(number);
      }
    }
    // In the C locale whatever the program's: the text's decimal point is always '.'.
    static const locale_t kPlain = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminating zero, which the viewed text need not have.
    const std::string token(start, at);
    const double number = strtod_l(token.c_str(), nullptr, kPlain);
    // "1e400" overflows to infinity and is refused, while a number too close to zero is accepted
    // as what strtod_l rounds it to.
    return std::isfinite(number) && builder.Float(number);
  }

  const char* at;
  const char* const end;
  ValueBuilder& builder;
};

void AppendText(std::string& out, const std::string& text) {
  out += '"';
  // Runs of characters that need no escape go in whole.
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool isControl = static_cast<unsigned char>(c) < 0x20;
    if (!isControl && c != '"' && c != '\\') continue;
    // `plain` is where the pending run starts. For a"b the quote at 1 flushes "a", the escape
    // follows, and the run restarts at 2, so the last append adds "b".
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (isControl) {
      out += fmt::format("\\u{:04x}", static_cast<int>(c));
    } else {
      out += '\\';
      out += c;
    }
  }
  out.append(text, plain);
  out += '"';
}

void Append(std::string& out, const Value& value) {
  if (value.IsMap()) {
    char separator = '{';
    for (const auto& [key, child] : value.Children()) {
      // Writes the brace before the first child and a comma before the later ones. This relies on
      // a map never being empty: without children only the closing brace would come out.
      out += std::exchange(separator, ',');
      AppendText(out, key);
      out += ':';
      Append(out, child);
    }
    out += '}';
  } else if (value.IsString()) {
    AppendText(out, value.AsString());
  } else if (value.IsInt()) {
    char digits[24];
    // The longest int64_t, -9223372036854775808, takes 20 characters, so the buffer cannot run
    // out.
    out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value.AsInt()).ptr);
  } else if (value.IsDouble()) {
    // The library writes 1.0 with its ".0", so ReadNumber reads it back as a double and not as the
    // integer 1, which would compare unequal. Infinity and NaN come out as null.
    out += nlohmann::json(value.AsDouble()).dump();
  } else if (value.IsBool()) {
    out += value.AsBool() ? "true" : "false";
  } else {
    out += "null";
  }
}

}  // namespace

std::string Value::ToJson() const {
  std::string json;
  Append(json, *this);
  return json;
}

void Value::AppendJson(std::string& out) const { Append(out, *this); }

Value Value::FromJson(std::string_view json) {
  ValueBuilder builder;
  if (!JsonReader(json, builder).Read()) {
    throw Error(ErrorCode::InvalidArgument, "The text is not JSON, or is nested too deeply");
  }
  return std::move(builder.result);
}

}  // namespace zembrel::realtime
