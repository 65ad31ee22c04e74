#pragma once

#include <optional>
#include <string>

#include "engine/async/task.h"
#include "social/backend/records.h"

namespace zembrel::social {

// friends/friendsList/<owner>/<friendId>
struct FriendInfo {
  FriendInfo() = default;
  explicit FriendInfo(const Snapshot& node);
  // For an update of the entry's children: it renews the timestamp, and an empty chat key removes a stored one.
  Value::Map ToDictionary() const;

  // Empty while the entry is a request.
  std::string chatKey;
  std::string friendId;
  bool isRequest = false;
  // False once the other player has ended the friendship.
  bool isStillFriend = false;
  int newMessageCount = 0;
  DateTime timestamp = DateTime::MinValue();
};

enum class FriendMessageType { Message, LifeRequest, CardRequest };

// friends/friendsChat/<chatKey>/<messageKey>
struct FriendMessage {
  explicit FriendMessage(FriendMessageType type = FriendMessageType::Message) : friendMessageType(type) {}
  // None, and a line in the log, for a kind that this version does not know.
  static std::optional<FriendMessage> Read(const Snapshot& node);
  Value::Map ToDictionary() const;

  std::string chatKey;
  // The text, the card key of a card request, or nothing for a life request.
  std::string content;
  DateTime createdAt = DateTime::MinValue();
  FriendMessageType friendMessageType;
  bool isReading = false;
  std::string messageKey;
  std::string note;
  std::string receiveId;
  std::string sendId;
  // Never stored.
  bool show = false;
};

// A player's record with the clan's name and icon. For a player who does not exist, the id is empty.
class FriendUserInfo : public UserRecord, public IUserClanInfo {
 public:
  using UserRecord::UserRecord;

  std::string ClanId() const override { return SafeGetStr(dic, "clanId"); }
  std::string ClanName() const override { return SafeGetStr(dic, "clanName"); }
  std::string ClanIcon() const override { return SafeGetStr(dic, "clanIcon"); }
  // Of the friend-list entry that it was built from.
  bool IsRequest() const { return SafeGetBool(dic, "isRequest"); }
  DateTime Timestamp() const { return SafeGetDateTime(dic, "timestamp"); }
};

namespace FriendInfoExt {

Task<FriendUserInfo> Build(FriendInfo friendInfo);
// For a player who is not in the list. Never fails: an error is logged and gives the empty view.
Task<FriendUserInfo> Build(std::string userId);

}  // namespace FriendInfoExt

}  // namespace zembrel::social
