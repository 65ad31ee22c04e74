// The service's JSON reader against a strict reference reader: the same texts accepted, the same values read.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "realtime/model/change.h"
#include "realtime/model/error.h"
#include "realtime/model/protocol.h"
#include "realtime/model/value.h"

namespace zembrel::realtime {
namespace {

Value FromReference(const nlohmann::json& json) {
  if (json.is_object() || json.is_array()) {
    Value::Map children;
    size_t index = 0;
    for (const auto& [key, child] : json.items()) {
      children.insert_or_assign(json.is_array() ? std::to_string(index++) : key, FromReference(child));
    }
    return Value(std::move(children));
  }
  if (json.is_string()) return json.get<std::string>();
  if (json.is_boolean()) return json.get<bool>();
  if (json.is_number_unsigned()) {
    const auto number = json.get<uint64_t>();
    return number > uint64_t{INT64_MAX} ? Value(static_cast<double>(number)) : Value(number);
  }
  if (json.is_number_integer()) return json.get<int64_t>();
  if (json.is_number_float()) return json.get<double>();
  return {};
}

std::optional<Value> ByReference(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return FromReference(json);
}

std::optional<Value> ByService(const std::string& text) {
  try {
    return Value::FromJson(text);
  } catch (const Error&) {
    return std::nullopt;
  }
}

void ExpectSameAsReference(const std::string& text) {
  const auto expected = ByReference(text);
  const auto read = ByService(text);
  ASSERT_EQ(read.has_value(), expected.has_value()) << "text: " << testing::PrintToString(text);
  if (read) EXPECT_EQ(*read, *expected) << "text: " << testing::PrintToString(text);
}

const std::vector<std::string> kTexts = {
    // Whole values, spacing and order.
    R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})",
    " \t\r\n{ \"a\" : [ 1 , 2 ] } \n",
    "[]",
    "{}",
    "[[],{}]",
    R"({"a":1,"a":2})",
    R"([null,null,3])",
    R"({"a":null})",
    "\"alone\"",
    "7",
    "true",
    "null",
    // Numbers: integers of every size, floats, the forms a strict reader refuses.
    "-0",
    "0",
    "9223372036854775807",
    "9223372036854775808",
    "18446744073709551615",
    "18446744073709551616",
    "-9223372036854775808",
    "-9223372036854775809",
    "1.5",
    "-0.25e3",
    "1E+2",
    "1e-400",
    "-1e-400",
    "1e400",
    "-1e309",
    "4.9e-324",
    "01",
    "-",
    "1.",
    ".5",
    "1e",
    "1e+",
    "+1",
    "0x10",
    "1.0e",
    "--1",
    "2.",
    "[1,]",
    "NaN",
    "Infinity",
    // Strings: escapes, surrogates, UTF-8 well and badly formed, control characters.
    R"("\"\\\/\b\f\n\r\t")",
    R"("\u0041\u00e9\u20ac")",
    R"("\ud83d\ude00")",
    R"("\ud83d")",
    R"("\ude00")",
    R"("\ud83d\u0041")",
    R"("\u00")",
    R"("\u00G1")",
    R"("\x41")",
    R"("\u0000")",
    "\"caf\xC3\xA9\"",
    "\"\xE2\x82\xAC\xF0\x9F\x98\x80\"",
    "\"\xC0\xAF\"",
    "\"\xE0\x80\xAF\"",
    "\"\xED\xA0\x80\"",
    "\"\xF4\x90\x80\x80\"",
    "\"\xF5\x80\x80\x80\"",
    "\"\xC3\"",
    "\"\xFF\"",
    "\"\x80\"",
    "\"tab\there\"",
    "\"line\nbreak\"",
    "\"open",
    // The byte order mark, and text around the value.
    "\xEF\xBB\xBF{\"a\":1}",
    "\xEF\xBB{}",
    "{} {}",
    "{}x",
    "",
    "   ",
    "{\"a\"}",
    "{\"a\":}",
    "{1:2}",
    "[1 2]",
    "{\"a\":1,}",
    "/* no */ {}",
    "[\"a\",\"b\"",
    "tru",
    "nul",
    "falsey",
};

TEST(ValueJson, ReadsAndRefusesWhatAStrictReaderDoes) {
  for (const std::string& text : kTexts) ExpectSameAsReference(text);
}

TEST(ValueJson, MutatedTextsAreAcceptedAndReadAsByAStrictReader) {
  const std::string alphabet = "{}[]\",:\\u0123456789eE+-.tfnrl aA \x80\xBF\xC2\xC3\xE0\xED\xEF\xF0\xF4\xFF\x01";
  std::mt19937 random(20261229);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = kTexts[random() % kTexts.size()];
    for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
      const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
      }
    }
    ExpectSameAsReference(text);
    if (ByReference(text)) ++accepted;
  }
  // The mutations reach both sides of the line.
  EXPECT_GT(accepted, 1000);
}

TEST(ValueJson, ARoundTripKeepsEveryCharacterAndNestingBeyondTheTreesDepthIsRefused) {
  std::string every;
  for (int c = 1; c < 0x80; ++c) every += static_cast<char>(c);
  every += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const Value value = Value::Of({{"text", every}, {"list", Value::List({1, 2.5, "x"})}, {"n", -7}});
  EXPECT_EQ(Value::FromJson(value.ToJson()), value);
  EXPECT_EQ(Value::FromJson(Value(std::string(300000, 'Q')).ToJson()).AsString().size(), 300000u);

  EXPECT_NO_THROW(Value::FromJson(std::string(16, '[') + std::string(16, ']')));
  EXPECT_THROW(Value::FromJson(std::string(100000, '[') + std::string(100000, ']')), Error);
}

// The change log is read by other servers and by older builds, so its text is the one that the value would write.
TEST(ValueJson, ChangesAreWrittenAsTheirValueWouldBe) {
  Changes many;
  for (int i = 0; i < 12; ++i) many.push_back({Path(fmt::format("board/p{}/bestScore", i)), i * 1.5});
  const Changes cases[] = {
      {},
      {{Path(), Value::Of({{"a", 1}})}},
      {{Path("users/ab/name"), "say \"hi\" \\ \x01 \xC3\xA9"}, {Path("users/ab/old"), nullptr}},
      {{Path("clans/c1"), Value::Of({{"name", "C"}, {"list", Value::List({true, 2, "x"})}})}},
      {{Path("odd\"key\\/x"), Value::Increment(3)}, {Path("t"), Value::ServerTime()}},
      many,
  };
  for (const Changes& changes : cases) {
    const std::string json = ToJson(changes);
    EXPECT_EQ(json, ToValue(changes).ToJson());
    // A round writes its text a write at a time, as the list grows.
    for (size_t cut = 1; cut < changes.size(); ++cut) {
      Changes grown(changes.begin(), changes.begin() + static_cast<ptrdiff_t>(cut));
      std::string pieces;
      AppendJsonMembers(pieces, grown, 0);
      grown.insert(grown.end(), changes.begin() + static_cast<ptrdiff_t>(cut), changes.end());
      AppendJsonMembers(pieces, grown, cut);
      EXPECT_EQ(pieces + '}', json) << cut;
    }
    const Changes back = ChangesFrom(Value::FromJson(json));
    ASSERT_EQ(back.size(), changes.size()) << json;
    for (size_t i = 0; i < changes.size(); ++i) {
      EXPECT_EQ(back[i].path, changes[i].path) << json;
      EXPECT_EQ(back[i].value, changes[i].value) << json;
    }
  }
}

// Clients of older builds read answers too, so an answer's text is the one that the map of its fields would write.
TEST(ValueJson, AnswersAreWrittenAsTheMapOfTheirFieldsWouldBe) {
  using Kind = Answer::Kind;
  const Answer cases[] = {
      {.kind = Kind::Ack, .id = 7, .value = int64_t{1'767'000'000'000}},
      {.kind = Kind::Reply, .id = 0, .error = Error(ErrorCode::Protocol, "a \"quoted\" \\ word \x02")},
      {.kind = Kind::Reply, .id = 3, .value = Value::Of({{"uid", "u1"}, {"list", Value::List({1, "x"})}})},
      {.kind = Kind::Patch,
       .id = 12,
       .changes = {{Path("a/b"), 1.5}, {Path("a/c"), nullptr}},
       .error = Error(ErrorCode::PermissionDenied, "no")},
      {.kind = Kind::Patch, .id = 5, .changes = {{Path(), Value::Of({{"score", 3}, {"name", "\u00e9"}})}}},
  };
  for (const Answer& answer : cases) {
    Value error;
    if (answer.error) {
      error = Value::Of({{"code", static_cast<int>(answer.error->Code())}, {"text", answer.error->what()}});
    }
    const Value fields = Value::Of({{"kind", answer.kind == Kind::Ack     ? "ack"
                                             : answer.kind == Kind::Patch ? "patch"
                                                                          : "reply"},
                                    {"id", answer.id},
                                    {"value", answer.value},
                                    {"changes", ToValue(answer.changes)},
                                    {"error", error}});
    std::string appended = "[";
    AppendEncoded(appended, answer);
    EXPECT_EQ(appended, "[" + fields.ToJson());
    EXPECT_EQ(Encode(answer), fields.ToJson());
    // The listeners of one node hear one encoding of their patch, each under its own id.
    Answer another = answer;
    another.id = 1'234'567'890'123;
    std::string once = "[";
    AppendEncoded(once, EncodeOnce(answer), another.id);
    EXPECT_EQ(once, "[" + Encode(another));
  }
}

// A newer or a hostile service may send a code that this build does not know: it is told as a fault of the frame, whose
// code no part of the client acts on as it does on PermissionDenied (a sign-out) or WriteCanceled (nothing to tell).
TEST(ValueJson, AnAnswersCodeThatThisBuildDoesNotKnowIsAFaultOfTheFrameWithItsText) {
  const std::pair<const char*, ErrorCode> cases[] = {
      {"2", ErrorCode::PermissionDenied}, {"12", ErrorCode::TooSoon},      {"13", ErrorCode::Protocol},
      {"0", ErrorCode::Protocol},         {"-2", ErrorCode::Protocol},     {"4294967298", ErrorCode::Protocol},
      {"2.5", ErrorCode::Protocol},       {R"("2")", ErrorCode::Protocol}, {"null", ErrorCode::Protocol},
  };
  for (const auto& [code, expected] : cases) {
    const std::string frame = fmt::format(R"([{{"kind":"ack","id":4,"error":{{"code":{},"text":"Not now"}}}}])", code);
    const std::vector<Answer> answers = ParseAnswers(frame);
    ASSERT_EQ(answers.size(), 1) << frame;
    ASSERT_TRUE(answers[0].error) << frame;
    EXPECT_EQ(answers[0].error->Code(), expected) << frame;
    EXPECT_STREQ(answers[0].error->what(), "Not now") << frame;
  }
}

// What follows a letter beyond ASCII is held to the same rules as what comes before it.
TEST(PathKeys, AKeyIsRefusedForTheSameBytesWhereverTheyStand) {
  const std::pair<std::string, bool> cases[] = {
      {"bestScore", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"a.b", true},
      {std::string(kMaxKeyBytes, 'k'), true},
      {"", false},
      {".hidden", false},
      {std::string(kMaxKeyBytes + 1, 'k'), false},
      {"a/b", false},
      {"\xC3\xA9/b", false},
      {"a\x01", false},
      {"\xC3\xA9\x01", false},
      {"a\x7F", false},
      {"\xC3\xA9\x7F", false},
      {"a\xC3", false},
      {"a\xC3(", false},
      {"\xED\xA0\x80", false},
      {"\xC0\xAF", false},
  };
  for (const auto& [key, isValid] : cases) {
    EXPECT_EQ(IsValidKey(key), isValid) << key;
    Changes write{{Path("users/ann"), Value::Of({{key, 1}})}};
    if (isValid) {
      EXPECT_NO_THROW(Validate(write)) << key;
    } else if (!key.empty()) {
      EXPECT_THROW(Validate(write), Error) << key;
    }
  }
}

}  // namespace
}  // namespace zembrel::realtime
