#pragma once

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
void CheckWrite(const Caller& caller, const Draft& draft);

// Adds to an accepted write what the rules must remember of it where no player can read or forge it: the two players
// of a chat, whom an admin has admitted to a closed clan, and which friend requests have been answered.
void AddPrivateRecords(Draft& draft);

// The leaves that boards are ordered by. Raise the version with each change of the list.
std::vector<Pattern> BoardIndexes();
inline constexpr int kBoardIndexesVersion = 2;

}  // namespace zembrel::realtime
