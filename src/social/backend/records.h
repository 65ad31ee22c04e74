#pragma once

#include <functional>
#include <string>
#include <vector>

#include "social/backend/values.h"

// Views of the database's records: a key with its fields. A missing field reads as "", 0 or false. Copies of a view
// share the fields, and a setter changes nothing in the database.
namespace zembrel::social {

// The game's values in a player's record. The member record and the player's rows copy them, and a clan's rows sum
// them.
inline constexpr const char* kProgressFields[] = {"bestScore", "gem", "totalScore", "adventureLevel"};

// A member's weekly helps are those of today and the days before it, this many. The days are the network clock's, in
// UTC.
inline constexpr int kWeeklyHelpsDays = 7;
// members/<clan>/<player>/weeklyHelpsDays: {"2026-03-02": helps given that day, ...}. Its counts add up to the
// record's weeklyHelps when the same help wrote both.
inline constexpr const char* kWeeklyHelpsDaysKey = "weeklyHelpsDays";

// Midnight in UTC at the start of the day of `time`, as UTC sees it.
inline DateTime UtcDay(const DateTime& time) { return time.ToUniversalTime().Date(); }

class IIdProvider {
 public:
  virtual ~IIdProvider() = default;
  virtual std::string Id() const = 0;
};

class IInfo {
 public:
  virtual ~IInfo() = default;
  virtual FieldMap Dic() const = 0;
};

class IUserInfo : public virtual IIdProvider {
 public:
  virtual std::string Name() const = 0;
  virtual int Level() const = 0;
  virtual std::string Avatar() const = 0;
  virtual std::string Frame() const = 0;
};

class IClanInfo : public virtual IIdProvider {
 public:
  virtual std::string Name() const = 0;
  virtual std::string Icon() const = 0;
};

// The clan of a player.
class IUserClanInfo {
 public:
  virtual ~IUserClanInfo() = default;
  virtual std::string ClanId() const = 0;
  virtual std::string ClanName() const = 0;
  virtual std::string ClanIcon() const = 0;
};

// The value by which an entry of a board is ranked.
class IOrderBy {
 public:
  virtual ~IOrderBy() = default;
  virtual int OrderBy() const = 0;
  virtual void SetOrderBy(int value) = 0;
};

class Record : public virtual IIdProvider, public IInfo {
 public:
  Record() = default;
  Record(std::string id, FieldMap dic) : id(std::move(id)), dic(std::move(dic)) {}
  explicit Record(const Snapshot& node) : Record(node.Key(), ToDictionary(node)) {}

  std::string Id() const override { return id; }
  // Tests false when the node was missing or had no children.
  FieldMap Dic() const override { return dic; }

 protected:
  std::string id;
  FieldMap dic;
};

// Any record that shows a player.
class UserRecord : public Record, public IUserInfo {
 public:
  using Record::Record;

  std::string Name() const override { return SafeGetStr(dic, "name"); }
  int Level() const override { return SafeGetInt(dic, "level"); }
  std::string Avatar() const override { return SafeGetStr(dic, "avatar"); }
  std::string Frame() const override { return SafeGetStr(dic, "frame"); }
  std::string Region() const { return SafeGetStr(dic, "region"); }
};

// Any record that shows a clan.
class ClanRecord : public Record, public IClanInfo {
 public:
  using Record::Record;

  std::string Name() const override { return SafeGetStr(dic, "name"); }
  std::string Icon() const override { return SafeGetStr(dic, "icon"); }
  std::string Region() const { return SafeGetStr(dic, "region"); }
  // The number of members.
  int Nom() const { return SafeGetInt(dic, "nom"); }
};

// What the boards and the clans copy of a player.
struct UserBriefInfo {
  std::string name;
  int level = 0;
  std::string avatar;
  std::string frame;
  std::string region;
};

// A row of a player board.
class UserLeaderboardInfo : public UserRecord {
 public:
  using UserRecord::UserRecord;
};

// members/<clan>/<player>
class ClanMemberInfo : public UserRecord {
 public:
  using UserRecord::UserRecord;
  // A new record for the signed-in player.
  static ClanMemberInfo Create(const UserBriefInfo& player);

  int Helps() const { return SafeGetInt(dic, "helps"); }
  // The helps of the 8 days up to the UTC day of `now`, a time by the network clock. The helper's device writes its
  // days' counts with each help, so the days since passed drop out here, and a day after today does not count yet. A
  // record whose count is not its days' sum reads as the count: an older build wrote that alone, after the days.
  int WeeklyHelps(const DateTime& now) const;
  void SetName(std::string name) { dic.Set("name", std::move(name)); }
};

// clans/<clan>, with its members if it was read with them.
class ClanInfo : public ClanRecord {
 public:
  using ClanRecord::ClanRecord;
  static ClanInfo Create(const Snapshot& clan) { return ClanInfo(clan); }
  static ClanInfo Create(const Snapshot& clan, const Snapshot& members);
  // A new clan whose admin and only member is the signed-in player.
  static ClanInfo Create(std::string id, std::string name, std::string icon, std::string desc, int requiredLevel,
                         std::string region, bool clanType);

  std::string Desc() const { return SafeGetStr(dic, "desc"); }
  std::string AdminId() const { return SafeGetStr(dic, "adminId"); }
  int RequiredLevel() const { return SafeGetInt(dic, "requiredLevel"); }
  // True: anyone may join. False: by request.
  bool ClanType() const { return !dic.Contains("clanType") || SafeGetBool(dic, "clanType"); }

  bool HasMembers() const { return dic["members"].IsMap(); }
  bool HasMember(std::string_view userId) const { return !dic["members"][userId].IsNull(); }
  // By id; empty if the clan was read without them.
  std::vector<ClanMemberInfo> Members() const;

  void SetIcon(std::string icon) { dic.Set("icon", std::move(icon)); }
  void SetDesc(std::string desc) { dic.Set("desc", std::move(desc)); }
  void SetRequiredLevel(int level) { dic.Set("requiredLevel", level); }
  void SetNom(int nom) { dic.Set("nom", nom); }
  void SetClanType(bool open) { dic.Set("clanType", open); }
  void SetAdminId(std::string id) { dic.Set("adminId", std::move(id)); }
};

// A row of a clan board.
class ClanLeaderboardInfo : public ClanRecord {
 public:
  using ClanRecord::ClanRecord;
  static ClanLeaderboardInfo Create(const Snapshot& row) { return ClanLeaderboardInfo(row); }

  // The sum of the members' levels.
  int Score() const { return SafeGetInt(dic, "score"); }
  void SetId(std::string value) { id = std::move(value); }
  void SetDic(FieldMap value) { dic = std::move(value); }
};

// Serves as both the hash and the equality of a set of rows.
struct ClanIdEqualityComparer {
  bool operator()(const ClanLeaderboardInfo& a, const ClanLeaderboardInfo& b) const { return a.Id() == b.Id(); }
  size_t operator()(const ClanLeaderboardInfo& row) const { return std::hash<std::string>()(row.Id()); }
};

// messages/<clan>/<message>. The content tells the kinds apart; a help request has none.
class Message : public Record {
 public:
  static constexpr std::string_view kJoinRequest = "JOIN_CLAN_REQUEST";
  static constexpr std::string_view kGift = "IAP_REWARD";
  // An event's content contains this.
  static constexpr std::string_view kActivity = "ActivityMessage";

  using Record::Record;
  static Message Create(const Snapshot& node) { return Message(node); }
  static Message NewText(std::string id, std::string userId, std::string name, std::string content);
  static Message NewHelpRequest(std::string id, std::string userId, std::string name);

  std::string UserId() const { return SafeGetStr(dic, "userId"); }
  std::string Name() const { return SafeGetStr(dic, "name"); }
  std::string Content() const { return SafeGetStr(dic, "content"); }
  DateTime CreatedAt() const { return SafeGetDateTime(dic, "createdAt"); }
  // A content that is a record is no message of any kind: the chat shows nothing for it.
  bool IsReadable() const { return !dic["content"].IsMap(); }
  // A request for lives has no text.
  bool IsHelpRequest() const { return IsReadable() && Content().empty(); }

  // The helps that a request has had, and who gave them.
  int Lives() const { return SafeGetInt(dic, "lives"); }
  void SetLives(int lives) { dic.Set("lives", lives); }
  FieldMap Helpers() const { return SafeGetDic(dic, "helpers"); }
  void AddHelper(const std::string& userId);
  bool ContainsHelper(std::string_view userId) const { return !dic["helpers"][userId].IsNull(); }
};

// lives/<player>/items/<item>: one donated life.
class LivesBankItemInfo : public Record {
 public:
  using Record::Record;
  static LivesBankItemInfo Create(const Snapshot& node) { return LivesBankItemInfo(node); }

  // The donor's.
  std::string Name() const { return SafeGetStr(dic, "name"); }
  DateTime CreatedAt() const { return SafeGetDateTime(dic, "createdAt"); }
};

// clanNames/<hash of the name>: the clans that bear one name, oldest first.
struct ClanNameInfo {
  ClanNameInfo(std::string name, std::string clanId) : id{std::move(clanId)}, name(std::move(name)) {}
  explicit ClanNameInfo(const Snapshot& node);
  Value ToDictionary() const;

  std::vector<std::string> id;
  std::string name;
};

}  // namespace zembrel::social
