/*
 * Turns requests, answers, queries, accounts and credentials into JSON and back, with Value as the
 * form in between. Parsing insists on known names and on a request's id, while many other missing
 * fields read as empty, zero or null through the lenient accessors of Value. Answers are written
 * straight into a string, in one piece before the id and one after it, so that a patch encoded
 * once can serve many listeners. Enumerations travel as names, except error codes, which travel as
 * their numbers.
 */
#include "realtime/model/protocol.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <limits>

namespace zembrel::realtime {
namespace {

// Indexed by the value of Request::Op, so the order must be that of the enumeration. The two
// tables below follow Answer::Kind and Credential::Provider in the same way.
constexpr std::array<std::string_view, 13> kOpNames = {"hello",  "signIn",   "link",  "signOut", "get",
                                                       "listen", "unlisten", "write", "time",    "setTime",
                                                       "config", "region",   "file"};
constexpr std::array<std::string_view, 3> kKindNames = {"reply", "ack", "patch"};
constexpr std::array<std::string_view, 2> kProviderNames = {"email", "social"};

template <class Enum, size_t N>
Enum ByName(const std::array<std::string_view, N>& names, const Value& name) {
  // A missing name or one that is not a string reads as "", which is in none of the tables, so it
  // fails like an unknown one.
  const auto found = std::ranges::find(names, name.AsString());
  if (found == names.end()) throw Error(ErrorCode::Protocol, "The frame names something unknown");
  return static_cast<Enum>(found - names.begin());
}

template <class Enum, size_t N>
Value NameOf(const std::array<std::string_view, N>& names, Enum item) {
  return names[static_cast<size_t>(item)];
}

}  // namespace

std::string TooManyChanges(size_t count) {
  return "A write holds at most " + std::to_string(kMaxChangesPerWrite) + " changes, not " + std::to_string(count);
}

std::string Encode(const Request& request) {
  // For the other operations the query is null, which QueryFrom reads as the whole root.
  const bool hasQuery = request.op == Request::Op::Get || request.op == Request::Op::Listen;
  return Value::Of({{"op", NameOf(kOpNames, request.op)},
                    {"id", request.id},
                    {"args", request.args},
                    {"query", hasQuery ? ToValue(request.query) : Value()},
                    {"changes", ToValue(request.changes)}})
      .ToJson();
}

namespace {

// Written straight, in the order and form of the map of its fields: answers are most of what the service writes.
void AppendHead(std::string& out, const Answer& answer) {
  out += '{';
  // The fields go out in the byte order of their names: changes, error, id, kind, value. Those
  // before the id belong in this function and those after it in AppendTail; empty changes, no
  // error and a null value are left out.
  if (!answer.changes.empty()) {
    out += "\"changes\":";
    AppendJsonMembers(out, answer.changes, 0);
    out += "},";
  }
  if (answer.error) {
    out += "\"error\":{\"code\":";
    Value(static_cast<int>(answer.error->Code())).AppendJson(out);
    out += ",\"text\":";
    Value(answer.error->what()).AppendJson(out);
    out += "},";
  }
  out += "\"id\":";
}

void AppendTail(std::string& out, const Answer& answer) {
  out += ",\"kind\":\"";
  out += kKindNames[static_cast<size_t>(answer.kind)];
  out += '"';
  if (!answer.value.IsNull()) {
    out += ",\"value\":";
    answer.value.AppendJson(out);
  }
  out += '}';
}

}  // namespace

void AppendEncoded(std::string& out, const Answer& answer) {
  AppendHead(out, answer);
  Value(answer.id).AppendJson(out);
  AppendTail(out, answer);
}

// Leaves out answer.id; the caller gives an id each time it appends the result.
EncodedAnswer EncodeOnce(const Answer& answer) {
  EncodedAnswer encoded{.kind = answer.kind};
  AppendHead(encoded.head, answer);
  AppendTail(encoded.tail, answer);
  return encoded;
}

void AppendEncoded(std::string& out, const EncodedAnswer& answer, int64_t id) {
  out += answer.head;
  Value(id).AppendJson(out);
  out += answer.tail;
}

std::string Encode(const Answer& answer) {
  std::string out;
  AppendEncoded(out, answer);
  return out;
}

Request ParseRequest(std::string_view frame) {
  // Comes before parsing, so that an oversized frame costs no more than this comparison.
  if (frame.size() > kMaxRequestBytes) throw Error(ErrorCode::Protocol, "The frame is too large");
  const Value fields = Value::FromJson(frame);
  // AsInt gives 0 for a missing id or one that is not an integer, so this one test refuses those
  // along with zero and negative ids.
  if (fields["id"].AsInt() <= 0) throw Error(ErrorCode::Protocol, "The request has no id");
  return {ByName<Request::Op>(kOpNames, fields["op"]), fields["id"].AsInt(), fields["args"], QueryFrom(fields["query"]),
          ChangesFrom(fields["changes"])};
}

std::optional<ErrorCode> KnownErrorCode(int64_t number) {
  // The cast below would otherwise wrap a large number onto a known code: 4294967299 is 2^32 + 3
  // and would become Offline.
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
  // Without a default, so that a code added to the enumeration and not here fails the build.
  switch (const auto code = static_cast<ErrorCode>(number)) {
    case ErrorCode::InvalidArgument:
    case ErrorCode::PermissionDenied:
    case ErrorCode::Offline:
    case ErrorCode::WriteCanceled:
    case ErrorCode::Storage:
    case ErrorCode::NotFound:
    case ErrorCode::Protocol:
    case ErrorCode::WrongPassword:
    case ErrorCode::Busy:
    case ErrorCode::CredentialAlreadyInUse:
    case ErrorCode::NotEnough:
    case ErrorCode::TooSoon: return code;
  }
  return std::nullopt;
}

std::vector<Answer> ParseAnswers(std::string_view frame) {
  std::vector<Answer> answers;
  const Value list = Value::FromJson(frame);
  // A frame that is valid JSON but a scalar has no children and yields no answers.
  for (const auto& [index, fields] : list.Children()) {
    Answer& answer = answers.emplace_back(Answer{ByName<Answer::Kind>(kKindNames, fields["kind"]), fields["id"].AsInt(),
                                                 fields["value"], ChangesFrom(fields["changes"])});
    if (const Value& error = fields["error"]; !error.IsNull()) {
      // A missing code reads as 0, which is no known code, and so becomes Protocol too.
      const auto code = KnownErrorCode(error["code"].AsInt()).value_or(ErrorCode::Protocol);
      answer.error.emplace(code, error["text"].AsString());
    }
  }
  return answers;
}

Value ToValue(const Query& query) {
  // The name of the last field tells which end the limit counts from: the final 20 rows are
  // "last": 20. Without a limit its value is null.
  return Value::Of({{"path", query.path.ToString()},
                    {"orderBy", query.orderBy.empty() ? Value() : query.orderBy},
                    {"startAt", query.startAt},
                    {"endAt", query.endAt},
                    {query.limitFromEnd ? "last" : "first", query.limit ? Value(*query.limit) : Value()}});
}

Query QueryFrom(const Value& value) {
  Query query{Path(value["path"].AsString()), value["orderBy"].AsString(), value["startAt"], value["endAt"]};
  // If both are given, "last" wins and "first" is ignored.
  query.limitFromEnd = !value["last"].IsNull();
  const Value& limit = value[query.limitFromEnd ? "last" : "first"];
  // A negative limit becomes 0, which chooses no rows; cast directly to size_t it would be a huge
  // number, in effect no limit.
  if (!limit.IsNull()) query.limit = static_cast<size_t>(std::max<int64_t>(limit.AsInt(), 0));
  // Only scalars have a rank to compare, so a map cannot serve as a bound.
  if ((!query.orderBy.empty() && !IsValidKey(query.orderBy)) || query.startAt.IsMap() || query.endAt.IsMap()) {
    throw Error(ErrorCode::InvalidArgument, "A query orders by one key, and its bounds are scalars");
  }
  return query;
}

Value ToValue(const Account& account) {
  return Value::Of({{"uid", account.uid}, {"displayName", account.displayName}, {"anonymous", account.isAnonymous}});
}

Account AccountFrom(const Value& value) {
  // The uid must be a valid key, which also rules out an empty or missing one.
  if (!IsValidKey(value["uid"].AsString())) throw Error(ErrorCode::Protocol, "The account has no id");
  return {value["uid"].AsString(), value["displayName"].AsString(), value["anonymous"].AsBool()};
}

Value ToValue(const Credential& credential) {
  return Value::Of({{"provider", NameOf(kProviderNames, credential.provider)},
                    {"name", credential.name},
                    {"password", credential.password}});
}

Credential CredentialFrom(const Value& value) {
  return {ByName<Credential::Provider>(kProviderNames, value["provider"]), value["name"].AsString(),
          value["password"].AsString()};
}

std::string ToBase64(std::string_view bytes) {
  // The length from sodium counts a closing zero byte, which pop_back drops: three bytes need 5
  // here and leave 4 characters.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

std::string FromBase64(std::string_view text) {
  // Decoding never yields more bytes than there are characters, so this is room enough; `size`
  // then tells how many were written.
  std::string bytes(text.size(), '\0');
  size_t size = 0;
  // The first nullptr means that no characters are skipped, not even line breaks. With the last
  // one null, text left over after the base64 is an error.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw Error(ErrorCode::Protocol, "The text is not base64");
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace zembrel::realtime
