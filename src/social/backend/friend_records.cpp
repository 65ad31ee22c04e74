/*
 * Converts friend-list entries and chat messages between database nodes and structs, and builds
 * the view of a player from the user record and the clan's. Reading is lenient: a missing field
 * gives a default, and only a message of unknown kind is dropped. Keys of nodes are trusted over
 * copies stored in them, and writing lets the service fill in the time.
 */
#include "social/backend/friend_records.h"

#include <array>

#include "engine/core/log.h"
#include "social/backend/clan.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"

namespace zembrel::social {
namespace {

// In the order of FriendMessageType.
constexpr std::array<std::string_view, 3> kTypeNames = {"Message", "LifeRequest", "CardRequest"};

// An empty value in an update removes the stored field, where an empty text would be kept as text.
Value TextOrNothing(const std::string& text) { return text.empty() ? Value() : Value(text); }

void LogUnreadable(const std::string& userId, std::string_view problem) {
  LogError("FriendInfo 反序列化失败:  {}  {}", userId, problem);
}

// The two reads run one after the other, as the clan's id is in the player's record. Without a
// record the result is the empty view, and no clan is read.
Task<FriendUserInfo> ReadPlayer(std::string userId) {
  FieldMap fields = ToDictionary(co_await GetValueAsync(ChildByKey(DBCache::Users(), userId)));
  if (!fields) co_return FriendUserInfo();
  const ClanInfo clan(co_await Clan::GetBasicInfoAsync(SafeGetStr(fields, "clanId")));
  // If the clan is not found, its name and icon are not filled in, and the player is still shown.
  if (clan.Dic()) {
    fields.Set("clanName", clan.Name());
    fields.Set("clanIcon", clan.Icon());
  }
  co_return FriendUserInfo(userId, fields);
}

}  // namespace

FriendInfo::FriendInfo(const Snapshot& node) : friendId(node.Key()) {
  const FieldMap fields = social::ToDictionary(node);
  // A node that does not exist is no error: it reads as defaults, with isStillFriend false, which
  // is how SendToFriend recognises a stranger.
  if (node.Exists() && !fields) LogUnreadable(friendId, "the entry has no fields");
  chatKey = SafeGetStr(fields, "chatKey");
  isRequest = SafeGetBool(fields, "isRequest");
  isStillFriend = SafeGetBool(fields, "isStillFriend");
  newMessageCount = SafeGetInt(fields, "newMessageCount");
  timestamp = SafeGetDateTime(fields, "timestamp");
}

// The friend's id is left out, as it is the entry's key. The unread count goes as a plain number,
// so storing an entry read earlier would undo increments that arrived since.
Value::Map FriendInfo::ToDictionary() const {
  return {{"isRequest", isRequest},
          {"newMessageCount", newMessageCount},
          {"isStillFriend", isStillFriend},
          {"timestamp", Value::ServerTime()},
          {"chatKey", TextOrNothing(chatKey)}};
}

std::optional<FriendMessage> FriendMessage::Read(const Snapshot& node) {
  const FieldMap fields = social::ToDictionary(node);
  const std::string typeName = SafeGetStr(fields, "friendMessageType");
  // The position found is the enum's value: "LifeRequest" at index 1 becomes
  // FriendMessageType::LifeRequest. A missing kind reads as empty text and matches none.
  const auto type = std::ranges::find(kTypeNames, typeName);
  if (type == kTypeNames.end()) {
    LogWarning("Skipping the message {} of the unknown kind {:?}", node.Key(), typeName);
    return std::nullopt;
  }
  FriendMessage message(static_cast<FriendMessageType>(type - kTypeNames.begin()));
  // Not the stored copy of the key: a peer wrote that, and the chat removes messages by it.
  message.messageKey = node.Key();
  // For messages that arrive through a chat listener, Listen replaces this with the key of the
  // chat it listens to.
  message.chatKey = SafeGetStr(fields, "chatKey");
  message.content = SafeGetStr(fields, "content");
  message.createdAt = SafeGetDateTime(fields, "createdAt");
  message.isReading = SafeGetBool(fields, "isReading");
  message.note = SafeGetStr(fields, "note");
  message.receiveId = SafeGetStr(fields, "receiveId");
  message.sendId = SafeGetStr(fields, "sendId");
  return message;
}

// The message key must be set before this is called; SendFriendMessage takes it from the pushed
// node first.
Value::Map FriendMessage::ToDictionary() const {
  return {{"content", content},
          {"createdAt", Value::ServerTime()},
          {"friendMessageType", kTypeNames[static_cast<size_t>(friendMessageType)]},
          {"note", TextOrNothing(note)},
          {"receiveId", receiveId},
          {"sendId", sendId},
          {"isReading", isReading},
          {"messageKey", messageKey},
          {"chatKey", chatKey}};
}

// Errors of the reads reach the caller here, unlike in the overload for a bare id.
Task<FriendUserInfo> FriendInfoExt::Build(FriendInfo friendInfo) {
  const FriendUserInfo player = co_await ReadPlayer(friendInfo.friendId);
  // `fields` shares its contents with `player`, so what is set here shows in the view returned.
  // Nothing of it is written to the database.
  if (FieldMap fields = player.Dic()) {
    fields.Set("isRequest", friendInfo.isRequest);
    fields.Set("timestamp", ToTimestamp(friendInfo.timestamp));
  }
  co_return player;
}

Task<FriendUserInfo> FriendInfoExt::Build(std::string userId) {
  try {
    co_return co_await ReadPlayer(userId);
  } catch (const Error& error) {
    LogUnreadable(userId, error.what());
  }
  co_return FriendUserInfo();
}

}  // namespace zembrel::social
