#pragma once

#include <functional>
#include <string>
#include <vector>

#include "realtime/rules/draft.h"

// Who may read and write which node. The table itself is in rule_table.cpp.
namespace zembrel::realtime {

struct Caller {
  // Empty when nobody is signed in.
  std::string uid;
  // May read and write everything but the service's private records.
  bool isDeveloper = false;
};

bool MayRead(const Caller& caller, const Draft& tree, const Path& path);

// Both throw Error(PermissionDenied), naming the node.
void CheckRead(const Caller& caller, const Draft& tree, const Path& path);
// A node that no rule grants whole is judged by its children, which reads up to kMostBytesJudgedByChildren of it
// whether or not the write is then granted. Where `budget` is given, it is asked, when such a read is needed, for what
// such reads may still take (null for no bound); they take from it, and a write that would need more than is left
// throws Error(Busy) instead, having read no more than that.
using JudgingBudget = std::function<size_t*()>;
void CheckWrite(const Caller& caller, const Draft& draft, const JudgingBudget& budget = {});
inline constexpr size_t kMostBytesJudgedByChildren = 512 * 1024;

// Adds to an accepted write what the rules must remember of it where no player can read or forge it: the two players
// of a chat, whom an admin has admitted to a closed clan and when one took a player out, which friend requests have
// been answered, and which cards a friend has promised. `writer` is the signed-in player, or empty for the operator.
void AddPrivateRecords(Draft& draft, std::string_view writer);

// A clan's or two friends' chat keeps no more than this many messages; the screens show at most 200 of them.
inline constexpr size_t kMaxChatMessages = 1000;

// Makes an accepted write of a player carry what the service decides rather than the writer: the time of a new
// message and the sender's name of a clan's, a clan's member count, the higher of two copies of a shared counter, the
// trimming of a chat past kMaxChatMessages, and the removal of all that a dissolved clan leaves behind and of a
// friends' chat that neither of the two names any more. The operator's writes stand as they are.
void AddServiceValues(Draft& draft, std::string_view writer);

// The leaves that boards and chats are ordered by. Raise the version with each change of the list.
std::vector<Pattern> BoardIndexes();
inline constexpr int kBoardIndexesVersion = 3;

}  // namespace zembrel::realtime
