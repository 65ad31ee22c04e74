/*
 * Builds the records of members, clans, messages and clan names, and reads the less direct of
 * their values. The Create and New functions only fill fields in memory, so their caller has to
 * store the result. Where a record names the signed-in player, the id comes from User::Id at the
 * moment of the call.
 */
#include "social/backend/records.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "social/backend/user.h"

namespace zembrel::social {

ClanMemberInfo ClanMemberInfo::Create(const UserBriefInfo& player) {
  FieldMap dic(
      {{"name", player.name}, {"level", player.level}, {"createdAt", Value::ServerTime()}, {"region", player.region}});
  if (!player.avatar.empty()) dic.Set("avatar", player.avatar);
  if (!player.frame.empty()) dic.Set("frame", player.frame);
  return {User::Id(), dic};
}

// With 2026-03-09 as today, the days from 03-02 to 03-09 count. Helps of 4 on 03-01, 2 on 03-02
// and 3 on 03-09 sum to 9: if weeklyHelps is 9 the answer is 5, but if it is 10 the days do not
// account for it and the answer is 10.
int ClanMemberInfo::WeeklyHelps(const DateTime& now) const {
  const int count = SafeGetInt(dic, "weeklyHelps");
  const FieldMap days = SafeGetDic(dic, kWeeklyHelpsDaysKey);
  if (!days) return count;
  const DateTime today = UtcDay(now);
  std::int64_t all = 0;
  std::int64_t recent = 0;
  for (const auto& [key, value] : days) {
    const std::int64_t helps = std::max(ToInt(value), 0);
    all += helps;
    const std::optional<DateTime> day = DateTime::Parse(key + "T00:00Z");
    // A key that is no date still counts in the sum compared with weeklyHelps, but not as recent.
    if (!day) continue;
    const int daysAgo = today.DaysSince(*day);
    if (daysAgo >= 0 && daysAgo <= kWeeklyHelpsDays) recent += helps;
  }
  // The recent days are some of all, so they fit.
  return all == count ? static_cast<int>(recent) : count;
}

ClanInfo ClanInfo::Create(const Snapshot& clan, const Snapshot& members) {
  ClanInfo info(clan);
  info.dic.Set("members", members.GetValue());
  return info;
}

// No members are set here, so HasMembers is false for the result although nom is 1.
ClanInfo ClanInfo::Create(std::string id, std::string name, std::string icon, std::string desc, int requiredLevel,
                          std::string region, bool clanType) {
  return {std::move(id), FieldMap({{"name", std::move(name)},
                                   {"icon", std::move(icon)},
                                   {"desc", std::move(desc)},
                                   {"requiredLevel", requiredLevel},
                                   {"adminId", User::Id()},
                                   {"createdAt", Value::ServerTime()},
                                   {"nom", 1},
                                   {"region", std::move(region)},
                                   {"clanType", clanType}})};
}

std::vector<ClanMemberInfo> ClanInfo::Members() const { return ToArray<ClanMemberInfo>(Snapshot(id, dic["members"])); }

Message Message::NewText(std::string id, std::string userId, std::string name, std::string content) {
  // Only the content sets a text apart from a help request, so a text with empty content reads as
  // a help request.
  Message message = NewHelpRequest(std::move(id), std::move(userId), std::move(name));
  message.dic.Set("content", std::move(content));
  return message;
}

Message Message::NewHelpRequest(std::string id, std::string userId, std::string name) {
  return {std::move(id),
          FieldMap({{"userId", std::move(userId)}, {"name", std::move(name)}, {"createdAt", Value::ServerTime()}})};
}

void Message::AddHelper(const std::string& userId) {
  FieldMap helpers = Helpers();
  helpers.Set(userId, true);
  // Put back because a request without helpers has no such map in its record yet. Adding the same
  // player twice leaves one entry.
  dic.Set("helpers", helpers.ToValue());
}

ClanNameInfo::ClanNameInfo(const Snapshot& node) : name(ToStringValue(node.Child("name"))) {
  for (const Snapshot& entry : node.Child("id").Children()) {
    id.push_back(ToStringValue(entry));
  }
}

Value ClanNameInfo::ToDictionary() const {
  return Value::Of({{"name", name}, {"id", Value::List({id.begin(), id.end()})}});
}

}  // namespace zembrel::social
