#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/model/account.h"
#include "realtime/model/change.h"
#include "realtime/model/error.h"
#include "realtime/model/query.h"

// What client and service say to each other, as JSON text frames. docs/hosting.md describes the conversation.
namespace zembrel::realtime {

inline constexpr int kProtocolVersion = 1;
inline constexpr size_t kMaxRequestBytes = 256 * 1024;
// The changes in one write, four times the most that the game writes at once (a player's 500 friend requests turned
// down together). Each costs the service's one writing thread its share of the judging, which the other players' writes
// wait behind, and a request of small removals could hold some 10,000.
inline constexpr size_t kMaxChangesPerWrite = 2048;
// The refusal of a write of `count` changes, past kMaxChangesPerWrite.
std::string TooManyChanges(size_t count);
// A session token, made by the client, has this many letters and digits.
inline constexpr size_t kTokenLength = 43;

// A client's frame holds one request.
struct Request {
  enum class Op {
    // version, writer, token (to sign in) -> time, account. Fixes who the connection speaks for.
    Hello,
    // token, credential (none: anonymous) -> the account that the token now opens.
    SignIn,
    // credential -> account.
    Link,
    // token.
    SignOut,
    // The query -> its value.
    Get,
    // The query -> patches under this id, the first of them the whole value.
    Listen,
    // Names the listener by its id. Not answered.
    Unlisten,
    // The changes, oldest (the first write still unanswered). The id rises with each write of a writer.
    Write,
    // -> Unix milliseconds.
    Time,
    // time.
    SetTime,
    // -> the remote switches.
    Config,
    // zone, locale -> JSON text.
    Region,
    // name, offset -> size, data (base64).
    File,
  };

  Op op = Op::Time;
  int64_t id = 0;
  Value args;
  Query query;
  Changes changes;
};

// A service's frame holds a list of answers, which the client applies as one step.
struct Answer {
  enum class Kind {
    Reply,
    // To a write; the value is the time at which it was applied.
    Ack,
    // To a listener; the paths are relative to its node. With an error it ends the listener.
    Patch,
  };

  Kind kind = Kind::Reply;
  int64_t id = 0;
  Value value;
  Changes changes;
  std::optional<Error> error;
};

std::string Encode(const Request& request);
std::string Encode(const Answer& answer);
// Encode(answer), after what `out` holds.
void AppendEncoded(std::string& out, const Answer& answer);

// An answer encoded once for many ids: the listeners of one node hear the same patch, each under its own id.
struct EncodedAnswer {
  Answer::Kind kind = Answer::Kind::Reply;
  // What comes before the id and after it.
  std::string head;
  std::string tail;
};
EncodedAnswer EncodeOnce(const Answer& answer);
// Encode(answer) with this id, after what `out` holds.
void AppendEncoded(std::string& out, const EncodedAnswer& answer, int64_t id);

// The code of that number, if this build knows it.
std::optional<ErrorCode> KnownErrorCode(int64_t number);

// Both throw Error, and nothing else, whatever the bytes. The changes of a request are not yet validated. An answer's
// error of a code that this build does not know, from a newer or a hostile service, is a fault of the frame
// (ErrorCode::Protocol) with the text that came: no part of the client takes that code for a sign-out, a cancel or a
// wait, as it might for any code that it knows.
Request ParseRequest(std::string_view frame);
std::vector<Answer> ParseAnswers(std::string_view frame);

Value ToValue(const Query& query);
Query QueryFrom(const Value& value);
Value ToValue(const Account& account);
Account AccountFrom(const Value& value);
Value ToValue(const Credential& credential);
Credential CredentialFrom(const Value& value);

std::string ToBase64(std::string_view bytes);
std::string FromBase64(std::string_view text);

}  // namespace zembrel::realtime
