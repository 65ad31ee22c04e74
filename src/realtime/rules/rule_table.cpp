#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "realtime/model/account.h"
#include "realtime/rules/game_keys.h"
#include "realtime/rules/rule.h"

namespace zembrel::realtime {
namespace {

constexpr std::string_view kJoinRequest = kJoinRequestText;
constexpr std::string_view kGift = kGiftText;

// What one place may hold. Far above what the game writes, because a refused write may lose progress; a refused write
// names the limit that it met.
struct Limit {
  size_t most;
  std::string_view what;
};
constexpr Limit kListedBytes{8 * 1024, "a record that others read in a list"};
constexpr Limit kRecordBytes{128 * 1024, "a record that others read alone"};
constexpr Limit kOwnBytes{128 * 1024, "a player's own node"};
// A week's group names 20 players.
constexpr Limit kWeekBytes{16 * 1024, "one week's score and group"};
// Old weeks are never removed.
constexpr Limit kWeeks{600, "the weeks of a player's scores"};
constexpr Limit kInvitations{200, "a player's invitations of one cycle"};
constexpr Limit kBankedLives{100, "the lives waiting in a bank"};
constexpr Limit kFriendEntries{500, "a player's friends and requests"};
constexpr Limit kRequestsSent{500, "a player's friend requests waiting for an answer"};
constexpr Limit kInvitationsSent{200, "the invitations that a player has sent in one cycle"};
constexpr Limit kAdDays{3'660, "the days of the shared ad counter"};
// A player who moves gets a new local and country row, and the old ones stay.
constexpr Limit kRegionalPlaces{32, "the places of one player's or clan's rows on one kind of board"};
// The game sends one for each tap on the button.
constexpr Limit kOpenJoinRequests{10, "a player's open requests to join one clan"};
// A player looks for a clan among a few; without this, one could ask in every clan there is.
constexpr Limit kJoinRequestsInAll{50, "a player's open requests to join clans"};
// The game removes the record of each take once it has handed the card over, so a few stay at most, of takes whose
// answer the device never heard; without a bound, a friend who gave card after card would fill the player's records.
constexpr Limit kTakesKept{100, "the records of a player's takes of one giver's cards"};
// Likewise for the giver's records of the cards given to one friend.
constexpr Limit kGiftsKept{100, "the records of a player's cards given to one friend"};

template <Rule::Test... Tests>
bool Any(const Access& a) {
  return (Tests(a) || ...);
}

template <Rule::Test... Tests>
bool All(const Access& a) {
  return (Tests(a) && ...);
}

// No rule is ever asked about a player who is not signed in.
bool Anyone(const Access&) { return true; }
bool Nobody(const Access&) { return false; }
bool Owner(const Access& a) { return a["$uid"] == a.me; }
bool Sender(const Access& a) { return a["$sender"] == a.me; }

bool Creates(const Access& a) { return a.Old().IsNull(); }
// Reads nothing where the write gives a value inside the node.
bool Removes(const Access& a) { return !a.tree.ExistsAfter(a.Node()); }
bool WritesNumber(const Access& a) { return a.New().IsNumber(); }
bool WritesText(const Access& a) { return a.New().IsString(); }
bool WritesEmptyText(const Access& a) { return a.New() == Value(""); }
bool WritesTrue(const Access& a) { return a.New().AsBool(); }

bool IsOneMore(const Value& old, const Value& now) {
  return now.IsInt() && now.AsInt() > 0 && now.AsInt() - 1 == old.AsInt();
}
bool AddsOne(const Access& a) { return IsOneMore(a.Old(), a.New()); }

// The shared counters are read and then set, so an honest write may bring a stale number, but never one further ahead.
bool Counts(const Access& a) { return a.New().AsInt() > 0 && a.New().AsInt() - 1 <= a.Old().AsInt(); }

[[noreturn]] void Exceed(const Path& node, size_t amount, std::string_view unit, const Limit& limit) {
  throw Error(ErrorCode::PermissionDenied, fmt::format("Refused: \"/{}\" would hold {} {}, over the limit of {} for {}",
                                                       node.ToString(), amount, unit, limit.most, limit.what));
}

// Judged last in a rule, so that it speaks only to a writer who may write there.
template <const Limit& limit>
bool Fits(const Access& a) {
  const Value& written = a.tree.After(a.path);
  if (written.IsNull() || (written.IsNumber() && a.tree.Before(a.path).IsNumber())) return true;
  const size_t bytes = a.pending.BytesAfter(a);
  if (bytes > limit.most) Exceed(a.path.Head(a.pattern.Size()), bytes, "bytes", limit);
  return true;
}

// Others read these records by the list, so a single swollen one would make the list unreadable for all of them.
bool Small(const Access& a) { return Fits<kListedBytes>(a); }
// Others read these one by one: for a board, a profile, a search or a kick.
bool Readable(const Access& a) { return Fits<kRecordBytes>(a); }
bool OwnSize(const Access& a) { return Fits<kOwnBytes>(a); }

// What the game's keyboard counts: UTF-16 units, one for each character but two for one beyond the first plane.
size_t Utf16Units(std::string_view text) {
  size_t units = 0;
  for (const char byte : text) {
    const auto unit = static_cast<unsigned char>(byte);
    units += ((unit & 0xC0) != 0x80) + (unit >= 0xF0);
  }
  return units;
}

// The game's forms hold a typed text to a length that the operator sets, so a longer one was never typed: it would
// stand before every reader as a wall of lines. Without that setting, only the record's size bounds it.
void HoldsToSetting(const Access& a, const Value& text, std::string_view setting, const Path& node,
                    std::string_view what) {
  const Value& most = a.After({"env", setting});
  if (!most.IsInt() || most.AsInt() <= 0 || !text.IsString()) return;
  const size_t units = Utf16Units(text.AsString());
  const std::string name = fmt::format("{} (env/{})", what, setting);
  const Limit limit{static_cast<size_t>(most.AsInt()), name};
  if (units > limit.most) Exceed(node, units, "characters", limit);
}

// Judged at each new message.
bool ShortText(const Access& a) {
  HoldsToSetting(a, a.New()["content"], "maxMsgLength", a.path.Head(a.pattern.Size()), "a chat text");
  return true;
}

// Judges a text only when the write changes it, so that a write of the rest of its record keeps a text that stood
// before the operator shortened the limit.
void HoldsChangeToSetting(const Access& a, const Path& field, std::string_view setting, std::string_view what) {
  const Value& text = a.tree.After(field);
  if (text != a.tree.Before(field)) HoldsToSetting(a, text, setting, field, what);
}

bool HasControlCharacter(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The game names a clan with what the name rule lets through, letters, digits, blanks and a few signs: a line break in
// its place, or a record, would stand as a wall of lines on every board row and search result that shows the clan.
bool HoldsClanName(const Access& a, const Path& field) {
  const Value& name = a.tree.After(field);
  if (name.IsNull() || name == a.tree.Before(field)) return true;
  if (!name.IsString() || HasControlCharacter(name.AsString())) return false;
  HoldsToSetting(a, name, "maxNameLength", field, "a clan's name");
  return true;
}

// A clan's icon names one of the game's emblems, and each member's board rows carry a copy of it beside his own fields:
// a long text in its place would take every member's rows past their size, and each of his scores with them.
constexpr Limit kIconBytes{kMaxKeyBytes, "a clan's icon"};

void HoldsShortIcon(const Access& a, const Path& field) {
  const Value& icon = a.tree.After(field);
  if (!icon.IsString() || icon == a.tree.Before(field)) return;
  if (icon.AsString().size() > kIconBytes.most) Exceed(field, icon.AsString().size(), "bytes", kIconBytes);
}

// Every player who looks for a clan reads its name and description.
bool ShortClanTexts(const Access& a) {
  const std::string& clan = a["$clan"];
  const bool holdsName = HoldsClanName(a, PathOf({"clans", clan, "name"}));
  HoldsChangeToSetting(a, PathOf({"clans", clan, "desc"}), "maxDescLength", "a clan's description");
  HoldsShortIcon(a, PathOf({"clans", clan, "icon"}));
  return holdsName;
}

// A player's board rows and his record each hold a clanName. The game copies the name of his clan onto his rows, and
// writes none into his record, which a friend's list shows while the record names no clan. So a write that changes one
// puts there the name of the clan that his record names as the write leaves it, or an empty one, or takes it out: the
// name of any other clan would show him, on every board and in every list that shows him, as a member of a clan that
// he is not in. His own clan's name passes though it may stand from before the operator shortened the limit, and a
// name that stood before passes while the write leaves it.
bool OwnClanNameField(const Access& a) {
  if (a.path.Size() > a.pattern.Size() && a.path[a.pattern.Size()] != "clanName") return true;
  const Path field = a.path.Head(a.pattern.Size()) / "clanName";
  const Value& name = a.tree.After(field);
  if (name.IsNull() || name == Value("") || name == a.tree.Before(field)) return true;
  const Value& clan = a.After({"users", a.me, "clanId"});
  return clan.IsString() && !clan.AsString().empty() && name == a.After({"clans", clan.AsString(), "name"});
}

// A player's name stands on his profile, in his friends' lists, on his board rows and in his clan's member list. The
// game writes there a name that the rename form took, of letters, digits, blanks and a few signs within
// env/maxNameLength characters; or, as it makes the record, the display name of the account's social identity, which
// the service holds to one line of kMaxSignInNameBytes; and on his rows and in his member entry, the name of his
// record. So a name that a write changes is a text without a line break or other control character, as long as either
// allows: no player puts a wall of lines, or a record in the place of a text, before every reader. A copy of the
// record's name passes whatever it holds, as the record may keep one from before a limit.
bool ShortPlayerName(const Access& a) {
  if (a.path.Size() > a.pattern.Size() && a.path[a.pattern.Size()] != "name") return true;
  const Path field = a.path.Head(a.pattern.Size()) / "name";
  const Value& name = a.tree.After(field);
  if (name.IsNull() || name == a.tree.Before(field)) return true;
  const Path record = PathOf({"users", a.me, "name"});
  if (field != record && name == a.tree.After(record)) return true;
  if (!name.IsString() || HasControlCharacter(name.AsString())) return false;
  if (name.AsString().size() > kMaxSignInNameBytes) HoldsToSetting(a, name, "maxNameLength", field, "a player's name");
  return true;
}

// Whether each field that the write changes in a record passes `holds`; a removal passes, and a value that is not a
// record does not. A write is judged by what it changes, so a record stored before keeps what it holds.
template <class Holds>
bool ChangesOnlyFieldsThat(const Access& a, const Holds& holds) {
  const Value& old = a.Old();
  const Value& now = a.New();
  if (now.IsNull()) return true;
  if (!now.IsMap()) return false;
  return std::ranges::all_of(now.Children(), [&](const auto& child) {
    const auto& [field, value] = child;
    return value == old[field] || holds(field, value);
  });
}

// A profile shows each of the player's statistics as a number, and the game writes each as one: a text, or a record,
// in its place would stand before every player who opens the profile.
bool HoldsStatisticsAsNumbers(const Access& a) {
  return ChangesOnlyFieldsThat(a, [](const auto&, const Value& value) { return value.IsNumber(); });
}

// The game writes a monthly row's score, as an addition or a whole number, and the time of that score, and nothing
// else: any other field would stand in the board that every player reads.
bool HoldsMonthlyScore(const Access& a) {
  const std::string_view score = a.path[0] == "monthlyUsersLeaderboard" ? "userMonthlyScore" : "clansMonthlyScore";
  return ChangesOnlyFieldsThat(a, [&](const auto& field, const Value& value) {
    if (field == "timestamp") return value.IsInt();
    return field == score && (value.IsInt() || a.tree.Increments(KeysOf({a.path[0], a.path[1], a.path[2], field})));
  });
}

// A clan's monthly row is its members' to score on, but not to take off, nor to bring its score down: one member could
// otherwise wipe out the month that every member has scored, by the row or by its score alone. The game only adds to
// the score and never removes the row; the clan's dissolution takes it along.
bool KeepsRow(const Access& a) {
  if (Removes(a)) return false;
  if (a.path.Size() > a.pattern.Size() && a.path[a.pattern.Size()] != "clansMonthlyScore") return true;
  const double before = a.tree.Before(KeysOf({a.path[0], a.path[1], a.path[2], "clansMonthlyScore"})).AsDouble();
  return a.tree.After(KeysOf({a.path[0], a.path[1], a.path[2], "clansMonthlyScore"})).AsDouble() >= before;
}

// The node that the pattern names is one of at most so many children, which only a new one can exceed.
template <const Limit& limit>
bool IsOneOfFew(const Access& a) {
  if (!a.Old().IsNull() || a.New().IsNull()) return true;
  const Path parent = a.path.Head(a.pattern.Size() - 1);
  const size_t count = a.tree.CountAfter(parent, limit.most);
  if (count > limit.most) Exceed(parent, count, "entries", limit);
  return true;
}

// A new row on a regional board stands in one more place, of which the service keeps count. Counts are judged as the
// whole write leaves them, so that one write of many new entries cannot pass a limit that each alone would meet.
bool InFewPlaces(const Access& a) {
  if (a.tree.Existed(a.Node()) || a.New().IsNull() || a.pending.Defers(InFewPlaces, a)) return true;
  const size_t count = CountAfterWrite(a, PlacesRecord(a.path[0], a.path[2]), kRegionalPlaces.most);
  if (count > kRegionalPlaces.most) Exceed(Path(a.path[0]), count, "places", kRegionalPlaces);
  return true;
}

// Each invited player holds one invitation of the sender at most, but the sender could otherwise invite everyone.
bool FewInvitationsSent(const Access& a) {
  if (!a.Old().IsNull() || a.pending.Defers(FewInvitationsSent, a)) return true;
  const size_t count = CountAfterWrite(a, InvitationsSentRecord(a["$cycle"], a.me), kInvitationsSent.most);
  if (count > kInvitationsSent.most) Exceed(a.path.Head(2), count, "of this player's invitations", kInvitationsSent);
  return true;
}

// A period's key names a week or a month about now, or the zero date that each start of the game writes to.
bool IsCurrentPeriod(const Access& a, std::string_view variable) {
  using namespace std::chrono;
  const std::string& key = a[variable];
  const sys_days zeroDate = year(1) / January / 1;
  if (a.New().IsNull() || key == WeekKey(zeroDate) || key == MonthKey(zeroDate)) return true;
  return PeriodKeysAround(a.tree.Now()).contains(key);
}
bool CurrentWeek(const Access& a) { return IsCurrentPeriod(a, "$week"); }
bool CurrentCycle(const Access& a) { return IsCurrentPeriod(a, "$cycle"); }
bool CurrentMonth(const Access& a) { return IsCurrentPeriod(a, "$month"); }
// The game counts its ad breaks by the day of its first count in a run, so that no one fills the counter's places with
// days that no game counts.
bool CurrentDay(const Access& a) { return DayKeysAround(a.tree.Now()).contains(a["$day"]); }

// The game raises each of a week's pool counts once for a player, at his first score of the week, and admits nobody to
// a pool whose count has reached its size, so a player who raised a count again and again would keep everyone else
// out of the week's groups. A stale number raises nothing.
bool RaisesOnce(const Access& a) {
  return a.New().AsDouble() <= a.Old().AsDouble() || !a.tree.Existed(PoolRaisesRecord(a.path[0], a["$week"]) / a.me);
}

// A count rises only with an entry that the same write makes: the writer's own in the players' pool, or his clan's in
// the clans' pool, where it was not before. Two members who enter their clan at the same moment each ask for a raise,
// and only the first enters it, so the clan is counted once. A stale number raises nothing.
bool RaisesWithAnEntry(const Access& a) {
  if (a.New().AsDouble() <= a.Old().AsDouble()) return true;
  const bool isUsers = a.path[0] == "weeklyActiveUserPool";
  const std::string& id = isUsers ? a.me : a.Before({"users", a.me, "clanId"}).AsString();
  const Path entry = PathOf({a.path[0], a["$week"], isUsers ? "users" : "teams", id});
  return !a.tree.Existed(entry) && a.tree.ExistsAfter(entry);
}

// The game enters a player or a clan in a week's pool with the time of entering, and every player who draws a weekly
// group reads the whole pool: so an entry holds that number, and nothing larger.
bool WritesWholeNumber(const Access& a) { return Removes(a) || a.New().IsInt(); }
// A clan's entry is its members' to write, but not to take out: one member could otherwise keep the clan out of every
// weekly group that week. The clan's dissolution takes it out, with the rest of what the clan leaves.
bool WritesTimeOfEntering(const Access& a) { return a.New().IsInt(); }

// Clans

bool WasMember(const Access& a, std::string_view clan, std::string_view uid) {
  return a.tree.Existed(KeysOf({"members", clan, uid}));
}
bool WillBeMember(const Access& a, std::string_view clan, std::string_view uid) {
  return !a.After({"members", clan, uid}).IsNull();
}
bool WasAdmin(const Access& a, std::string_view clan) {
  return a.Before({"clans", clan, "adminId"}).AsString() == a.me;
}
bool ClanExisted(const Access& a, std::string_view clan) { return a.tree.Existed(KeysOf({"clans", clan})); }

// A player whose record names another clan is no longer a member, whatever lists still hold him.
bool Member(const Access& a) {
  const std::string& clan = a["$clan"];
  return a.pending.WasMemberOf(
      clan, [&] { return WasMember(a, clan, a.me) && a.Before({"users", a.me, "clanId"}).AsString() == clan; });
}
bool MemberOrJoining(const Access& a) { return Member(a) || WillBeMember(a, a["$clan"], a.me); }
bool Admin(const Access& a) { return WasAdmin(a, a["$clan"]); }
bool ClanExists(const Access& a) { return ClanExisted(a, a["$clan"]); }
bool NamesMember(const Access& a) { return WillBeMember(a, a["$clan"], a.New().AsString()); }

bool Founds(const Access& a) {
  const std::string& clan = a["$clan"];
  return !ClanExists(a) && !a.tree.Existed(KeysOf({"members", clan})) &&
         a.After({"clans", clan, "adminId"}).AsString() == a.me && WillBeMember(a, clan, a.me);
}

// One clan at a time: whoever joins leaves the member list of the clan that his record named.
bool LeavesFormerClan(const Access& a) {
  const std::string& former = a.Before({"users", a.me, "clanId"}).AsString();
  return former.empty() || former == a["$clan"] || !WillBeMember(a, former, a.me);
}

bool HasRoom(const Access& a) {
  const Value& capacity = a.Before({"env", "clanCapacity"});
  const auto members = static_cast<double>(a.After({"members", a["$clan"]}).Children().size());
  return !capacity.IsNumber() || members <= capacity.AsDouble();
}

// The game keeps a kicked player from rejoining the clan for env/rejoinClanCooldown hours, so that an admin's kick is
// not undone at once; the service keeps the time of the kick where the player cannot clear it. The device may never
// have seen the kick, so the refusal says what it is for: judged last in its row, after every other check of the
// entry, it speaks only to a join that would otherwise pass. A member who writes the entry has no such record, since
// joining clears it. An admin who accepts the player's request after the kick takes him back at once: the kick clears
// any admission the player held, so one that he holds now was given after it.
bool WaitedSinceKick(const Access& a) {
  constexpr double kMillisPerHour = 3'600'000;
  if (a.tree.Existed(AdmissionRecord(a["$clan"], a.me))) return true;
  const Value& kicked = a.tree.Before(KickRecord(a["$clan"], a.me));
  const Value& hours = a.Before({"env", "rejoinClanCooldown"});
  if (!kicked.IsNumber() || !hours.IsNumber()) return true;
  if (static_cast<double>(a.tree.Now()) - kicked.AsDouble() >= hours.AsDouble() * kMillisPerHour) return true;
  throw Error(
      ErrorCode::TooSoon,
      fmt::format("A player taken out of a clan may rejoin it {} hours later at the earliest", hours.AsDouble()));
}

// A text without the blanks around it, as the game reads a number or a flag that is stored as text.
std::string_view Unpadded(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  text.remove_suffix(text.size() - (text.find_last_not_of(kBlanks) + 1));
  return text;
}

// The game shows a clan as open where its type is missing or reads as true: true, a number other than 0, or the text
// "true" in any case. Any other type it shows as closed, and sends a player's wish to join to the admin as a request;
// so the service lets nobody in directly whom every screen keeps out.
bool IsOpenClanType(const Value& type) {
  if (type.IsNull()) return true;
  if (type.IsBool()) return type.AsBool();
  if (type.IsNumber()) return type.AsDouble() != 0;
  if (!type.IsString()) return false;
  const std::string_view text = Unpadded(type.AsString());
  return std::ranges::equal(text, std::string_view("true"),
                            [](char c, char lower) { return c == lower || c == lower - 'a' + 'A'; });
}

bool Joins(const Access& a) {
  const std::string& clan = a["$clan"];
  const bool isClosed = !IsOpenClanType(a.Before({"clans", clan, "clanType"}));
  const bool mayEnter = ClanExists(a) && (!isClosed || a.tree.Existed(AdmissionRecord(clan, a.me)));
  return (mayEnter || Founds(a)) && a.After({"users", a.me, "clanId"}).AsString() == clan && LeavesFormerClan(a) &&
         HasRoom(a);
}

// The time of joining decides who follows the admin, and writing it is what uses an admission up.
bool TellsTimeOfJoining(const Access& a) {
  // Judged by the field alone, which a write of another field leaves as it is, so the whole entry is not read.
  if (!a.tree.ExistsAfter(a.Node())) return true;
  const Value& time = a.After({"members", a["$clan"], a["$uid"], "createdAt"});
  return time == a.tree.Now() || (Member(a) && time == a.Before({"members", a["$clan"], a["$uid"], "createdAt"}));
}

// The icon and the region on a clan's row are the clan's own: the emblem that its admin chose, and the place of its
// founder, which the clan keeps. A member who wrote others there would show the clan on every board with an emblem
// that it does not have, or in another country's list. So a row takes only what the clan's record holds, before the
// write or after it (a joiner copies what he read, and the admin changes the record and the rows in one write), or what
// its world row holds, which the game copies into a new country row: an empty icon where the world row has none.
bool CopiesClansOwn(const Access& a, std::string_view field, const Value& value) {
  const std::string& clan = a["$clan"];
  if (value == a.Before({"clans", clan, field}) || value == a.After({"clans", clan, field})) return true;
  const Value& world = a.Before({"clansLeaderboard", clan, field});
  return value == world || (field == "icon" && world.IsNull() && value == Value(""));
}

// A clan's row on a board holds what the game writes there: the clan's name, icon and place as texts, the member count
// and the sums of the members' values as numbers or additions. Every member writes there, and each member's score adds
// a sum that the row may not hold yet: a member who filled the row to its size with another field, or took a sum out
// of it, would have the next score of every other member refused; nor does he take out its icon or its region.
bool HoldsClanRowFields(const Access& a) {
  static const std::set<std::string, std::less<>> kSums{"nom", "score",      "bestScore",
                                                        "gem", "totalScore", "adventureLevel"};
  // A change of one sum, as each member's score makes, is judged by that field alone: it takes no other sum out and
  // puts no other field in, so the whole row need not be read. An addition stands as its number after the write; one
  // inside a record there does not make the record a sum.
  if (a.path.Size() == a.pattern.Size() + 1 && kSums.contains(a.path[a.pattern.Size()])) {
    const KeyViews field(a.path);
    return a.tree.After(field).IsNumber();
  }
  const Value& now = a.New();
  const bool keepsFields = now.IsNull() || std::ranges::all_of(a.Old().Children(), [&](const auto& child) {
                             const bool isKept =
                                 kSums.contains(child.first) || child.first == "icon" || child.first == "region";
                             return !isKept || !now[child.first].IsNull();
                           });
  return keepsFields && ChangesOnlyFieldsThat(a, [&](const auto& field, const Value& value) {
           if (field == "name") return true;
           if (field == "icon" || field == "region") {
             return value.IsString() && value.AsString().size() <= kMaxKeyBytes && CopiesClansOwn(a, field, value);
           }
           return kSums.contains(field) && value.IsNumber();
         });
}

// A player's row on a board holds what the game writes there: his name, place, avatar and frame and his clan's name
// and icon as texts, his level and progress as numbers or additions. The boards are read in the order of a number, in
// which a text comes after every number: a score or level in text would stand at the head of the board, above the
// best players, with whatever it spells, and a record in a text's place would stand in every reader's list.
bool HoldsPlayerRowFields(const Access& a) {
  static const std::set<std::string, std::less<>> kTexts{"name", "region", "avatar", "frame", "clanName", "clanIcon"};
  static const std::set<std::string, std::less<>> kNumbers{"level", "bestScore", "gem", "adventureLevel", "totalScore"};
  const auto holds = [](std::string_view field, const Value& value) {
    return kTexts.contains(field) ? value.IsString() : kNumbers.contains(field) && value.IsNumber();
  };
  // A change of one field, as each score makes, is judged by that field alone, so the whole row need not be read.
  if (a.path.Size() > a.pattern.Size()) {
    const std::string& field = a.path[a.pattern.Size()];
    const Value& value = a.tree.After(a.path.Head(a.pattern.Size() + 1));
    return value.IsNull() || holds(field, value);
  }
  return ChangesOnlyFieldsThat(a, holds);
}

// Members add to the sums, but a row bears its clan's name and lasts as long as the clan.
bool KeepsClanName(const Access& a) {
  const bool isOtherField = a.path.Size() > a.pattern.Size() && a.path[a.pattern.Size()] != "name";
  return isOtherField || a.New()["name"] == a.After({"clans", a["$clan"], "name"});
}

bool Dissolves(const Access& a) {
  const std::string& clan = a["$clan"];
  return Member(a) && a.After({"clans", clan}).IsNull() && a.Before({"members", clan}).Children().size() == 1 &&
         Removes(a);
}

// A clan lasts no longer than its admin's membership, unless the role has been handed on. This refuses the second of
// two players who leave at once, each counting on the other to stay.
bool KeepsAdminInClan(const Access& a) { return !Removes(a) || a.After({"clans", a["$clan"], "adminId"}) != a["$uid"]; }

bool CountsMembers(const Access& a) {
  const auto sizeOf = [](const Value& members) { return static_cast<double>(members.Children().size()); };
  const double joined = sizeOf(a.After({"members", a["$clan"]})) - sizeOf(a.Before({"members", a["$clan"]}));
  return a.New().IsInt() && a.New().AsDouble() == a.Old().AsDouble() + joined;
}

// The admin's record names the clan too, so a member cannot dodge a kick by naming another.
bool Kicks(const Access& a) {
  const std::string& uid = a["$uid"];
  const auto isFromClanOf = [&](const std::string& player) {
    const std::string& clan = a.Before({"users", player, "clanId"}).AsString();
    return WasAdmin(a, clan) && WasMember(a, clan, uid) && !WillBeMember(a, clan, uid);
  };
  return isFromClanOf(uid) || isFromClanOf(a.me);
}

// A kick takes the clan out of the player's record as well. A record left naming the clan would keep his device in
// it, writing each score to a member list that holds him no longer, and every such write would be refused.
bool TakesClanOutOfRecord(const Access& a) { return a.After({"users", a["$uid"], "clanId"}) != a["$clan"]; }

// The service's count of the player's open requests in the clan tells, without reading the clan's chat.
bool Accepts(const Access& a) {
  const std::string clan = a.New().AsString();
  return WasAdmin(a, clan) && a.Before({kPrivateRoot, "joinRequests", a["$uid"], clan}).AsInt() > 0;
}

// The record is the player's own, but an invitation in it must come from an admin.
bool OwnerWithoutForgedInvitation(const Access& a) {
  if (!Owner(a)) return false;
  if (a.path.Size() > 2 && a.path[2] != "JoinClanRequest") return true;
  const Value& invitation = a.After({"users", a.me, "JoinClanRequest"});
  return invitation.IsNull() || invitation == a.Before({"users", a.me, "JoinClanRequest"});
}

// The record names a clan only while its member list holds the player, so that he is in one clan at a time.
bool NamesOwnClan(const Access& a) {
  if (a.path.Size() > 2 && a.path[2] != "clanId") return true;
  const Value& before = a.Before({"users", a.me, "clanId"});
  const Value& after = a.After({"users", a.me, "clanId"});
  if (after == before) return true;
  const bool leftFormer = before.AsString().empty() || !WillBeMember(a, before.AsString(), a.me);
  return leftFormer && (after.IsNull() || WillBeMember(a, after.AsString(), a.me));
}

// Whether the player's record stands after the write; unlike New, it reads nothing when the write gives it a field.
bool KeepsRecord(const Access& a) { return a.tree.ExistsAfter(a.Node()); }

// Whether the write reaches this field of the player's record, whole or by the field itself.
bool Reaches(const Access& a, std::string_view field) { return a.path.Size() == 2 || a.path[2] == field; }

// The place in the daily pictures only moves on. This refuses what a device wrote offline from an old copy of it.
bool KeepsPictureProgress(const Access& a) {
  if ((!Reaches(a, "pageIndex") && !Reaches(a, "tileIndex")) || !KeepsRecord(a)) return true;
  const auto before = [&](std::string_view key) { return a.Before({"users", a.me, key}).AsInt(); };
  const auto after = [&](std::string_view key) { return a.After({"users", a.me, key}).AsInt(); };
  return std::pair(after("pageIndex"), after("tileIndex")) >= std::pair(before("pageIndex"), before("tileIndex"));
}

// The record lists each banked life that the player's statistics have counted (`countedLives/<item>`), in the write
// that counts it. Where the list holds it already, another device of the player has counted it, and this write would
// count it again: it is refused whole. An entry may leave the list.
bool CountsEachBankedLifeOnce(const Access& a) {
  constexpr size_t kEntryDepth = 4;
  if (a.path.Size() != kEntryDepth || a.path[2] != "countedLives") return true;
  return a.tree.Before(a.path).IsNull() || a.tree.After(a.path).IsNull();
}

// A daily win notes the level won, by the place in the pictures that it was won from and the level's day
// (`dailyWins/<page>/<tile>`), in the write that counts it. Where the place holds that day already, another device of
// the account won the same level from there and counted it, and this write would count it again: it is refused whole.
// A level of another day won from the same place, as two devices may win from one place that neither has moved on,
// notes another day, and counts.
bool CountsEachDailyWinOnce(const Access& a) {
  constexpr size_t kNoteDepth = 5;
  if (a.path.Size() != kNoteDepth || a.path[2] != "dailyWins") return true;
  const Value& before = a.tree.Before(a.path);
  return before.IsNull() || before != a.tree.After(a.path);
}

// A finished classic game's score goes to `classicScore` in one write with the game's id, under the id of the device
// that played it (`classicGameCounted/<device>`). Where the note holds that id already, the game was counted, and came
// back to end again after a kill that its own save did not outlast: the write is refused whole. A write of the whole
// record, or of every device's note, is not judged here: it is a device's own copy sent in place of its queued writes,
// and carries the sum as that copy has counted it.
bool CountsEachClassicGameOnce(const Access& a) {
  constexpr size_t kNoteDepth = 4;
  if (a.path.Size() != kNoteDepth || a.path[2] != "classicGameCounted") return true;
  const Value& before = a.tree.Before(a.path);
  return before.IsNull() || before != a.tree.After(a.path);
}

// Likewise, a plain value does not lower one of these counters, nor does a write below one, which makes a record of it.
// Whoever means to lower one sends the difference.
bool KeepsCounters(const Access& a) {
  constexpr std::string_view kCounters[] = {"bestScore", "gem", "totalScore", "adventureLevel", "highestCombo"};
  const auto isReached = [&](std::string_view counter) { return Reaches(a, counter); };
  if (std::ranges::none_of(kCounters, isReached) || !KeepsRecord(a)) return true;
  const auto keeps = [&](Keys field) {
    return a.tree.Increments(field) || a.tree.After(field).AsDouble() >= a.tree.Before(field).AsDouble();
  };
  return std::ranges::all_of(kCounters, [&](std::string_view counter) {
    return !isReached(counter) || keeps(KeysOf({"users", a.me, counter}));
  });
}

// The reward for the first rename comes with the flag that says it was paid, once. This refuses it to a device that
// renamed offline from a copy of the record that was older than another device's paid rename.
bool PaysRenameRewardOnce(const Access& a) {
  if (!Reaches(a, "hasRenamed") || !KeepsRecord(a)) return true;
  return !a.Before({"users", a.me, "hasRenamed"}).AsBool() || !a.tree.Increments(KeysOf({"users", a.me, "currency"}));
}

// The game hands out a first name in place of the one generated for a new player, "Player_" and the start of the user
// id, or a name with "Manager" in it, and notes it as `givenName` in the same write. This refuses that write where the
// record's name is no longer such a one: the player has taken his own meanwhile on another device, which a name the
// game chose must not overwrite. The note names the name written, so that another device knows it as no rename of his.
// A write of the whole record is not judged here: it is a device's own copy sent in place of its queued writes, and its
// refusal would take the rest of that copy with it.
bool HandsOutNameForAGeneratedOne(const Access& a) {
  constexpr size_t kFieldDepth = 3;
  if (a.path.Size() != kFieldDepth || a.path[2] != "givenName" || !KeepsRecord(a)) return true;
  const Value& given = a.After({"users", a.me, "givenName"});
  if (given.IsNull() || given == a.Before({"users", a.me, "givenName"})) return true;
  const std::string& before = a.Before({"users", a.me, "name"}).AsString();
  const bool wasGenerated = before.find("Player_") != std::string::npos || before.find("Manager") != std::string::npos;
  return wasGenerated && given == a.After({"users", a.me, "name"});
}

// The mini-games' purse starts with its first coins as a raise from nothing, the one change of it that is a raise. This
// refuses that raise where the purse exists: another device of a new account, which found it missing in the same
// moment, has given the coins already, and what it has spent of them since would come back.
bool StartsPurseOnce(const Access& a) {
  if (!Reaches(a, "coins")) return true;
  return !a.tree.Raises(KeysOf({"users", a.me, "coins"})) || !a.tree.Existed(KeysOf({"users", a.me, "coins"}));
}

// Each allowance of requests to friends is refilled once a day, its count written with the time of the refill in one
// write. This refuses the refill of a second device whose copy of that time was older than another device's refill of
// the same day, which would give back the requests used since. A count written alone, as a request lowers it, and a
// first count pass. So does a refill after one of a day that the service's clock has not reached: a device whose clock
// was ahead made that one offline, and kept, it would hold the allowance back until that day came.
bool RefillsAllowancesOncePerDay(const Access& a) {
  constexpr std::pair<std::string_view, std::string_view> kAllowances[] = {
      {"friendLifeDonationRequestsCount", "latestFriendLifeDonationRequestsTime"},
      {"friendCardDonationRequestsCount", "latestFriendCardDonationRequestsTime"},
  };
  constexpr double kDayMs = 86'400'000;
  const auto day = [](double time) { return std::floor(time / kDayMs); };
  return std::ranges::all_of(kAllowances, [&](const auto& allowance) {
    const auto& [count, time] = allowance;
    if (!Reaches(a, count) || !KeepsRecord(a) || !a.tree.Existed(KeysOf({"users", a.me, count}))) return true;
    const Value& before = a.Before({"users", a.me, time});
    const Value& after = a.After({"users", a.me, time});
    if (after == before || before.IsNull()) return true;
    const double refilled = day(before.AsDouble());
    return day(after.AsDouble()) > refilled || refilled > day(static_cast<double>(a.tree.Now()));
  });
}

// Likewise the city game's gift at an account's first entry comes with the flag that says it was given, once. This
// refuses it to a second device whose first entry read the flag before the first device's gift was stored. Once the
// flag is removed, the gift may come again.
bool GivesCityGiftOnce(const Access& a) {
  constexpr std::string_view kStocks[] = {"magnetInv", "undoInv", "compassInv", "freezeTimeInv"};
  if (a.path[0] != "pavlune" || (a.path.Size() > 3 && a.path[3] != "isFirstLogin")) return true;
  if (!a.Before({"pavlune", "users", a.me, "isFirstLogin"}).AsBool() ||
      !a.After({"pavlune", "users", a.me, "isFirstLogin"}).AsBool()) {
    return true;
  }
  return std::ranges::none_of(
      kStocks, [&](std::string_view stock) { return a.tree.Increments(KeysOf({"pavlune", "users", a.me, stock})); });
}

// A won level of a mini-game raises `level` and steps `alongside` in one write: refused whole where `level` stood there
// already, another device of the account having recorded the same win and given what it gives. A write that raises one
// of them alone, as earlier builds write them, is no such write. A level that is no number a game reads as an int (a
// text, or a number past the int range, which reads as none) records no win, so the raise that keeps or replaces it
// goes through; else every win would be refused, and the player would play the same level for good.
bool RaisesLevelOncePerWin(const Access& a, std::string_view game, std::string_view level, std::string_view alongside) {
  if (a.path[0] != game || (a.path.Size() > 3 && a.path[3] != level && a.path[3] != alongside)) return true;
  if (!a.tree.Increments(KeysOf({game, "users", a.me, level})) ||
      !a.tree.Increments(KeysOf({game, "users", a.me, alongside}))) {
    return true;
  }
  const Value& won = a.Before({game, "users", a.me, level});
  if (!won.IsNumber() || won.AsDouble() > std::numeric_limits<int>::max()) return true;
  return a.After({game, "users", a.me, level}).AsDouble() > won.AsDouble();
}

// A win in the city game raises its levels won and moves its place in the level list on: a second move would pass over
// a level never played.
bool MovesCityPlaceOncePerWin(const Access& a) {
  return RaisesLevelOncePerWin(a, "pavlune", "Qzv_Level", "Qzv_RealLevel");
}

// A win in Droviq raises its level with the step of its winning streak, and what else the win gives.
bool RaisesDroviqLevelOncePerWin(const Access& a) {
  return RaisesLevelOncePerWin(a, "droviq", "level", "winningStreak");
}

// Lives that come back with time move the start of the next life's period on in the same write: by the periods that
// they used, or to the moment that they filled up, which lies later still. A second device that gives the same lives
// from the same period would leave the start where the first one moved it, or behind it, and is refused; an honest
// device reckons from the start that the service holds, and always moves it on. A start written without lives (a level
// begun from full lives) is no such write.
bool GivesRecoveredLivesOnce(const Access& a) {
  if (a.path[0] != "droviq" || a.path.Size() <= 3 || a.path[3] != "lastLifeRecoveryTime") return true;
  if (!a.tree.Increments(KeysOf({"users", a.me, "lives"}))) return true;
  const Value& before = a.Before({"droviq", "users", a.me, "lastLifeRecoveryTime"});
  if (!before.IsNumber()) return true;
  const Value& after = a.After({"droviq", "users", a.me, "lastLifeRecoveryTime"});
  if (!after.IsNumber() || after.AsDouble() <= before.AsDouble()) return false;
  // Nor do they lower the lives of a player who holds more than the most (from a clan's bank, say) by the time the
  // write arrives, as the addition's ceiling would: such a write, queued on a device that was offline, is refused.
  return a.After({"users", a.me, "lives"}).AsDouble() >= a.Before({"users", a.me, "lives"}).AsDouble();
}

std::set<std::string> ClansIn(const Value& nameEntry) {
  std::set<std::string> clans;
  for (const auto& [index, id] : nameEntry["id"].Children()) clans.insert(id.AsString());
  return clans;
}

// An entry is a name with a list of clans, each once. Only a member adds a clan, under the clan's own name. A clan that
// exists leaves the list only with the write that dissolves it: a member who took it out sooner would keep every player
// who looks for it by its name from finding it. Only the clans that the write adds or takes out are looked up, so that
// a clan added to a name that many clans bear does not read each of theirs.
bool IndexesOwnClan(const Access& a) {
  const Value& entry = a.New();
  const std::set<std::string> before = ClansIn(a.Old());
  const std::set<std::string> after = ClansIn(entry);
  const bool isEntryOfName = a["$name"] == ClanNameKey(entry["name"].AsString());
  for (const std::string& clan : after) {
    if (before.contains(clan)) continue;
    const bool isNamed = isEntryOfName && a.After({"clans", clan, "name"}) == entry["name"];
    if (!(WasMember(a, clan, a.me) && isNamed)) return false;
  }
  for (const std::string& clan : before) {
    if (after.contains(clan) || !ClanExisted(a, clan)) continue;
    const bool isDissolved = WasMember(a, clan, a.me) && !a.tree.ExistsAfter(KeysOf({"clans", clan}));
    if (!isDissolved) return false;
  }
  if (entry.IsNull()) return true;
  const bool keepsName = a.Old()["name"].AsString().empty() || entry["name"] == a.Old()["name"];
  const bool isNameAndList = entry.Children().size() == 2 && entry["id"].IsMap() && entry["name"].IsString() &&
                             entry["name"].AsString().size() <= kMaxKeyBytes;
  return keepsName && isNameAndList && after.size() == entry["id"].Children().size();
}

// Clan chat

const Value& OldMessage(const Access& a) { return a.Before({"messages", a["$clan"], a["$message"]}); }

bool Posts(const Access& a) {
  const Value& message = a.New();
  const bool isUntouched = message["lives"].IsNull() && message["helpers"].IsNull() && message["rewardIds"].IsNull();
  const bool mayPost = message["content"] == kJoinRequest ? ClanExists(a) : Member(a) && message["content"] != kGift;
  return Creates(a) && message["userId"] == a.me && isUntouched && mayPost;
}

// A stranger's join requests are the only thing in a chat that a kick cannot stop. They are counted by the service's
// record of them, so that no request makes the service read the chat.
bool DoesNotFlood(const Access& a) {
  if (a.New()["content"] != kJoinRequest || a.pending.Defers(DoesNotFlood, a)) return true;
  const int64_t requests = RecordAfterWrite(a, JoinRequestsRecord(a.me))[a["$clan"]].AsInt();
  if (requests > static_cast<int64_t>(kOpenJoinRequests.most)) {
    Exceed(PathOf({"messages", a["$clan"]}), static_cast<size_t>(requests), "requests", kOpenJoinRequests);
  }
  return true;
}

// The service counts each player's open requests in every clan, and the count follows each removal, whoever makes it.
bool FewJoinRequestsInAll(const Access& a) {
  if (a.New()["content"] != kJoinRequest || a.pending.Defers(FewJoinRequestsInAll, a)) return true;
  int64_t requests = 0;
  const Value record = RecordAfterWrite(a, JoinRequestsRecord(a.me));
  for (const auto& [clan, waiting] : record.Children()) {
    requests += std::max<int64_t>(waiting.AsInt(), 0);
  }
  if (requests > static_cast<int64_t>(kJoinRequestsInAll.most)) {
    Exceed(Path("messages"), static_cast<size_t>(requests), "of this player's requests", kJoinRequestsInAll);
  }
  return true;
}

// The game asks the clan for lives once in env/helpRequestCooldown hours, by the service's clock, and the service keeps
// the time of the last ask where the player cannot clear it. A request waits for its helps, so a flood of texts pushes
// out the oldest texts and leaves the requests and gifts: a flood of requests would push out every other member's
// requests and the clan's gifts. A minute is left for the game's reckoning of the service's clock. Judged last in its
// row, it speaks only to a request that would otherwise pass.
bool AsksForLivesAfterCooldown(const Access& a) {
  constexpr double kMillisPerHour = 3'600'000;
  constexpr double kClockMillis = 60'000;
  if (!IsRequestForLives(a.New())) return true;
  if (a.pending.RequestsForLivesPosted() > 1) return false;
  const Value& hours = a.Before({"env", "helpRequestCooldown"});
  const Value& last = a.tree.Before(AskedForLivesRecord(a.me));
  if (!hours.IsNumber() || !last.IsNumber()) return true;
  if (static_cast<double>(a.tree.Now()) - last.AsDouble() >= hours.AsDouble() * kMillisPerHour - kClockMillis) {
    return true;
  }
  throw Error(ErrorCode::TooSoon,
              fmt::format("A player asks his clan for lives once in {} hours at most", hours.AsDouble()));
}

bool IsOwnMessage(const Access& a) { return OldMessage(a)["userId"] == a.me; }
bool IsGift(const Access& a) { return OldMessage(a)["content"] == kGift; }

// The game reads helpsPerRequest as a whole number: a fraction rounds to the nearest, a text counts as the number that
// it spells (blanks around it and a leading "+" aside), true as 1, and anything else, a missing number or one past 32
// bits too, as 0.
int64_t HelpsPerRequest(const Access& a) {
  const Value& value = a.Before({"env", "helpsPerRequest"});
  int64_t number = 0;
  if (value.IsInt() || value.IsBool()) {
    number = value.IsBool() ? value.AsBool() : value.AsInt();
  } else if (value.IsDouble()) {
    const double rounded = std::nearbyint(value.AsDouble());
    if (rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()) {
      number = static_cast<int64_t>(rounded);
    }
  } else if (value.IsString()) {
    std::string_view text = Unpadded(value.AsString());
    if (text.starts_with('+')) text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) number = 0;
  }
  return std::in_range<int32_t>(number) ? number : 0;
}

bool AwaitsHelpFrom(const Value& request, const std::string& helper) {
  return request["userId"].IsString() && request["userId"] != helper && IsRequestForLives(request) &&
         request["helpers"][helper].IsNull();
}

// Whether the write answers one of the clan chat's requests that awaited the player's help, one of `asker`'s where he
// is named: counts it up with the player among its helpers, or takes it from the chat. Only the messages that the write
// changes are looked at, not the whole chat.
bool AnswersRequestIn(const Access& a, const std::string& clan, const std::string* asker) {
  const Path chat = PathOf({"messages", clan});
  const Changes& changes = a.tree.Written();
  for (auto change = std::ranges::upper_bound(changes, chat, {}, &Change::path);
       change != changes.end() && chat.Contains(change->path); ++change) {
    const std::string& id = change->path[chat.Size()];
    const Value& request = a.Before({"messages", clan, id});
    if ((asker && request["userId"] != *asker) || !AwaitsHelpFrom(request, a.me)) continue;
    const Value& answered = a.After({"messages", clan, id});
    if (answered.IsNull() || answered["helpers"][a.me].AsBool()) return true;
  }
  return false;
}

// A member's count of helps stands beside his name in the clan's list. The game raises it by one in the write of each
// help that it gives in the clan's chat, and writes none as the member joins: so a write raises it by one at most, and
// only in a write that answers one of the chat's requests, whose own rules judge the help. A lower count, as a stale
// copy brings, and a write of the entry's other fields, which reads nothing here, pass.
bool CountsOnlyHelpsGiven(const Access& a) {
  if (a.path.Size() > a.pattern.Size() && a.path[a.pattern.Size()] != "helps") return true;
  const std::string& clan = a["$clan"];
  const Path field = PathOf({"members", clan, a.me, "helps"});
  const Value& before = a.tree.Before(field);
  const Value& after = a.tree.After(field);
  if (after.IsNull() || after == before || (after.IsNumber() && after.AsDouble() <= before.AsDouble())) return true;
  return IsOneMore(before, after) && AnswersRequestIn(a, clan, nullptr);
}

// The keys of the items that the write gives to the owner's bank, whether it names each item or the whole bank.
std::set<std::string_view> ItemsWritten(const Access& a, std::string_view owner) {
  const Path bank = PathOf({"lives", owner});
  std::set<std::string_view> items;
  const Changes& changes = a.tree.Written();
  for (auto change = std::ranges::lower_bound(changes, bank, {}, &Change::path);
       change != changes.end() && bank.Contains(change->path); ++change) {
    const Path& path = change->path;
    if (path.Size() > bank.Size() && path[bank.Size()] != "items") continue;
    if (path.Size() > bank.Size() + 1) {
      items.insert(path[bank.Size() + 1]);
      continue;
    }
    const Value& written = path.Size() == bank.Size() ? change->value["items"] : change->value;
    for (const auto& [item, value] : written.Children()) items.insert(item);
  }
  return items;
}

// The asker's requests in the clan's chat that the write helps with, each once however many of its fields it writes.
size_t RequestsHelped(const Access& a, const std::string& asker) {
  const std::string& clan = a["$clan"];
  const Path chat = PathOf({"messages", clan});
  std::set<std::string_view> helped;
  const Changes& changes = a.tree.Written();
  for (auto change = std::ranges::upper_bound(changes, chat, {}, &Change::path);
       change != changes.end() && chat.Contains(change->path); ++change) {
    const std::string& id = change->path[chat.Size()];
    const Value& request = a.Before({"messages", clan, id});
    if (request["userId"] == asker && AwaitsHelpFrom(request, a.me)) helped.insert(id);
  }
  return helped.size();
}

// A life in a bank is its count raised by one with a new row: a count without a row is a life that the bank never
// shows, and a row without its count gives its owner nothing when he takes it. A removal of a row that was never
// there adds none.
bool GivesOneLife(const Access& a, std::string_view owner) {
  if (!IsOneMore(a.Before({"lives", owner, "cnt"}), a.After({"lives", owner, "cnt"}))) return false;
  const auto isNew = [&](std::string_view item) {
    return !a.tree.Existed(KeysOf({"lives", owner, "items", item})) &&
           a.tree.ExistsAfter(KeysOf({"lives", owner, "items", item}));
  };
  return std::ranges::any_of(ItemsWritten(a, owner), isNew);
}

// Whatever answer puts a life into another's bank puts it in whole.
bool GivesAWholeLife(const Access& a) { return GivesOneLife(a, a["$uid"]); }

// A help is the life that it gives, in the same write: without it, a member could take a clan mate's request from the
// chat, or a place among its helps, and give the asker nothing. A write gives a bank one life, so it helps with one of
// the asker's requests.
bool GivesTheAskerALife(const Access& a) {
  const std::string& asker = OldMessage(a)["userId"].AsString();
  return GivesOneLife(a, asker) && RequestsHelped(a, asker) == 1;
}

bool MayHelp(const Access& a) { return Member(a) && AwaitsHelpFrom(OldMessage(a), a.me) && GivesTheAskerALife(a); }

// The game counts a request up while it holds fewer than helpsPerRequest - 1 helps, so two members who help at once
// from helpsPerRequest - 2 both count it up and bring it to helpsPerRequest; no count-up goes past that, however many
// players join the clan to help and leave again.
bool Helps(const Access& a) {
  const Value& old = OldMessage(a)["lives"];
  const Value& request = a.After({"messages", a["$clan"], a["$message"]});
  return MayHelp(a) && request["helpers"][a.me].AsBool() && IsOneMore(old, request["lives"]) &&
         old.AsInt() < HelpsPerRequest(a);
}

// The game takes a request from the chat with the help that would bring it to helpsPerRequest or past it, whatever
// its count: after two members helped at once, or after the operator lowered or removed the number. That help gives
// one life like any other, so a request brings at most helpsPerRequest + 1, and the next help always ends it.
bool GivesLastHelp(const Access& a) { return MayHelp(a) && OldMessage(a)["lives"].AsInt() + 1 >= HelpsPerRequest(a); }

// A request stays in the chat when its asker leaves the clan, and a help still earns the asker a life. The help comes
// in the same write.
bool AnswersRequest(const Access& a) {
  const std::string& clan = a.Before({"users", a.me, "clanId"}).AsString();
  return WasMember(a, clan, a.me) && AnswersRequestIn(a, clan, &a["$uid"]);
}

// One answer gives one life, so a write gives another's bank one item at most.
bool IsOnlyItemGiven(const Access& a) { return ItemsWritten(a, a["$uid"]).size() <= 1; }

// Friends

bool IsChatOf(const Access& a, std::string_view chat, std::string_view other) {
  const Value& players = a.tree.Before(ChatRecord(chat));
  return other != a.me && players[a.me].AsBool() && players[other].AsBool();
}

const std::string& ChatIn(const Access& a, std::string_view owner, std::string_view other) {
  return a.Before({"friends", "friendsList", owner, other, "chatKey"}).AsString();
}

// Judged by the other player's list, where the entry lasts only as long as that player wants, and tells whether the
// friendship still stands: a player who ends it marks it so there, and writes into the chat, asks for lives or cards
// and reads the other's requests no more, as the game, which has removed his own entry, does not.
bool IsFriendOf(const Access& a, std::string_view other) {
  return IsChatOf(a, ChatIn(a, other, a.me), other) &&
         a.Before({"friends", "friendsList", other, a.me, "isStillFriend"}).AsBool();
}

bool Friend(const Access& a) { return IsFriendOf(a, a["$uid"]); }

// A friend gives a life only as he answers the friend's request for one, which the same write removes from their chat.
// Otherwise a friend could fill the bank unasked, and a full bank keeps its owner from asking anyone for lives.
bool AnswersLifeRequest(const Access& a) {
  const std::string& asker = a["$uid"];
  const std::string& chat = ChatIn(a, asker, a.me);
  if (!IsChatOf(a, chat, asker)) return false;
  const Path messages = PathOf({"friends", "friendsChat", chat});
  const Changes& changes = a.tree.Written();
  for (auto change = std::ranges::upper_bound(changes, messages, {}, &Change::path);
       change != changes.end() && messages.Contains(change->path); ++change) {
    const std::string& id = change->path[messages.Size()];
    const Value& request = a.Before({"friends", "friendsChat", chat, id});
    const bool isAsked =
        request["sendId"] == asker && request["receiveId"] == a.me && request["friendMessageType"] == kLifeRequestType;
    if (isAsked && !a.tree.ExistsAfter(KeysOf({"friends", "friendsChat", chat, id}))) return true;
  }
  return false;
}

bool IsZero(const Value& count) { return count.IsInt() && count.AsInt() == 0; }

// A request brings no message, so it holds no unread count. Else a player whom the other has asked could put a request
// of their own, with any count, into the other's list, and then confirm over it, keeping the count as it stood.
bool AsksToBeFriends(const Access& a) {
  const Value& entry = a.New();
  return !Owner(a) && entry["isRequest"].AsBool() && !entry["isStillFriend"].AsBool() && entry["chatKey"].IsNull() &&
         (entry["newMessageCount"].IsNull() || IsZero(entry["newMessageCount"]));
}

// What the game writes into the entry of another player's list: the kind of entry, the chat, the unread count and the
// time. Any other field, or a value of another shape, would stand in a list that its owner reads whole.
bool HoldsFriendEntryFields(const Access& a) {
  return ChangesOnlyFieldsThat(a, [](const auto& field, const Value& value) {
    if (field == "isRequest" || field == "isStillFriend") return value.IsBool();
    if (field == "chatKey") return value.IsString();
    if (field == "timestamp") return value.IsInt();
    // Its value is judged by the rule of each write that may change it.
    return field == "newMessageCount";
  });
}

// Each asked player holds one request of the asker at most, but the asker could otherwise ask every player there is.
bool FewRequestsWaiting(const Access& a) {
  if (a.Old()["isRequest"].AsBool() || a.pending.Defers(FewRequestsWaiting, a)) return true;
  const size_t count = CountAfterWrite(a, RequestsSentRecord(a.me), kRequestsSent.most);
  if (count > kRequestsSent.most) Exceed(a.path.Head(2), count, "of this player's requests", kRequestsSent);
  return true;
}

bool Confirms(const Access& a) {
  const std::string& other = Owner(a) ? a["$sender"] : a["$uid"];
  const Value& entry = a.New();
  const std::string& chat = entry["chatKey"].AsString();
  const bool chatIsFree = IsValidKey(chat) && !a.tree.Existed(ChatRecord(chat));
  return a.Before({"friends", "friendsList", a.me, other, "isRequest"}).AsBool() && !entry["isRequest"].AsBool() &&
         (chatIsFree || IsChatOf(a, chat, other));
}

// The asked player could keep a request for ever, so it gives only one way into the asker's list.
bool AnswersOnce(const Access& a) {
  return !a.tree.Existed(AnswerRecord(a["$uid"], a.me)) || a.Old()["isStillFriend"].AsBool();
}

// A friendship keeps its chat. The game confirms again when the answer to its first confirmation went unheard, and
// names the chat that it made then; a new chat at each confirmation would let one player make chats without end, each
// holding as many messages as a chat may. A friendship that has ended begins again in a chat of its own, whichever
// of the two asked again.
bool KeepsChat(const Access& a) {
  const Value& old = a.Old();
  const std::string& chat = old["chatKey"].AsString();
  return !old["isStillFriend"].AsBool() || chat.empty() || !IsChatOf(a, chat, a["$uid"]) ||
         a.New()["chatKey"] == old["chatKey"];
}

// The unread count and the end of the friendship, but nothing that would begin or revive one.
bool KeepsStanding(const Access& a) {
  const Value& old = a.Old();
  const Value& now = a.New();
  return !now.IsNull() && now["chatKey"] == old["chatKey"] && now["isRequest"] == old["isRequest"] &&
         (old["isStillFriend"].AsBool() || !now["isStillFriend"].AsBool());
}

// The game raises the unread count of its entry in the friend's list by one with each message it sends there, and the
// friend sets it back on reading; any other number would stand on the friend's badge.
bool RaisesUnreadByOne(const Access& a) {
  const Value& before = a.Old()["newMessageCount"];
  const Value& after = a.New()["newMessageCount"];
  return after == before || IsOneMore(before, after);
}

// The game raises the count just before it sends each message, so the raises may run one ahead of the messages that
// the friend has sent, and no further: else a friend could raise the badge again and again without a word.
bool RaisesUnreadForMessages(const Access& a) {
  if (!IsOneMore(a.Old()["newMessageCount"], a.New()["newMessageCount"]) ||
      a.pending.Defers(RaisesUnreadForMessages, a)) {
    return true;
  }
  if (RecordAfterWrite(a, UnreadAllowedRecord(a["$uid"]))[a.me].AsInt() >= -1) return true;
  throw Error(ErrorCode::PermissionDenied,
              fmt::format("Refused: \"/{}\" counts one more unread message only for a message sent",
                          a.path.Head(a.pattern.Size()).ToString()));
}

// A confirmation writes the count as 0. The asked player may confirm again for as long as the friendship lasts, and
// a message may have come since the last confirmation, so it may also keep the count or raise it by one, but no more.
bool ClearsOrRaisesUnreadByOne(const Access& a) {
  const Value& after = a.New()["newMessageCount"];
  return IsZero(after) || RaisesUnreadByOne(a);
}

bool Exists(const Access& a) { return !Creates(a); }
bool InChat(const Access& a) { return a.tree.Before(ChatRecord(a["$chat"]))[a.me].AsBool(); }

// A chat's messages are removed by a player whose list still names it: the one who ended the friendship has no entry
// left, and takes nothing out of the chat that the other keeps.
bool HoldsChat(const Access& a) {
  const std::string& chat = a["$chat"];
  if (!InChat(a)) return false;
  return std::ranges::any_of(a.tree.Before(ChatRecord(chat)).Children(), [&](const auto& player) {
    return player.first != a.me && ChatIn(a, a.me, player.first) == chat;
  });
}

bool BothHaveLeft(const Access& a) {
  const auto& players = a.tree.Before(ChatRecord(a["$chat"])).Children();
  const std::string& one = players.begin()->first;
  const std::string& other = players.rbegin()->first;
  return a.After({"friends", "friendsList", one, other, "chatKey"}) != a["$chat"] &&
         a.After({"friends", "friendsList", other, one, "chatKey"}) != a["$chat"];
}

bool WritesToFriend(const Access& a) {
  const Value& message = a.New();
  const std::string& receiver = message["receiveId"].AsString();
  return message["sendId"] == a.me && IsFriendOf(a, receiver) && ChatIn(a, receiver, a.me) == a["$chat"];
}

// What the game writes in a message to a friend, each field in its shape; the service sets its time.
bool HoldsFriendMessageFields(const Access& a) {
  static const std::set<std::string, std::less<>> kTexts{"content", "friendMessageType", "note",   "receiveId",
                                                         "sendId",  "messageKey",        "chatKey"};
  const Value& message = a.New();
  return message.IsMap() && std::ranges::all_of(message.Children(), [](const auto& child) {
           const auto& [field, value] = child;
           if (field == "isReading") return value.IsBool();
           return field == "createdAt" || (kTexts.contains(field) && value.IsString());
         });
}

// Whoever sends the card clears the request from the asker's other chats too.
bool IsFriendsCardRequest(const Access& a) {
  const std::string& asker = a.Old()["sendId"].AsString();
  const std::string& card = a.Old()["content"].AsString();
  return IsFriendOf(a, asker) && a.Before({"card", "cardRequestList", asker, card, a["$chat"]}) == a["$message"];
}

// A card goes only to a friend who asked for it: either the request is answered in this write, or it was answered
// before by the same giver, which the service remembers.
bool GivesRequestedCard(const Access& a) {
  const std::string& card = a.New().AsString();
  const Path request = PathOf({"card", "cardRequestList", a["$uid"], card});
  const bool answersNow = !a.tree.Before(request).IsNull() && a.tree.After(request).IsNull();
  return answersNow || a.tree.Existed(CardOwedRecord(a["$uid"], a.me, card));
}

// A device takes a waiting card into its player's collection by emptying the slot and noting the take in one write.
// The note stands only for the card that the slot held and that write removes, so a second device of the player,
// which read the slot before the first took it, is refused rather than given the card again. A resend of the same
// take, whose first answer was lost, changes nothing and passes.
bool TakesWaitingCard(const Access& a) {
  const Value& take = a.New();
  if (take == a.Old()) return true;
  const Value& waiting = a.Before({"card", "cardCollectedList", a["$uid"], a["$sender"]});
  return take["card"].IsString() && take["card"] == waiting && IsValidKey(take["take"].AsString()) &&
         take.Children().size() == 2 && a.After({"card", "cardCollectedList", a["$uid"], a["$sender"]}).IsNull();
}

// Beside the giver's note, which the next take from that giver replaces, a device keeps its own take in a record of
// its own until it has handed the card over. The record goes only with the note of the same take, written in the same
// write, so it stands for a take that the service accepted. Sent again after its answer was lost, it changes nothing.
bool RecordsOwnTake(const Access& a) {
  if (a.New() == a.Old()) return true;
  const Value& note = a.After({"card", "cardTakenList", a["$uid"], a["$sender"]});
  return a.New().IsString() && note["card"] == a.New() && note["take"] == Value(a["$take"]) &&
         note != a.Before({"card", "cardTakenList", a["$uid"], a["$sender"]});
}

// The giver's record of a card given (`card/cardGifts/<giver>/<friend>/<gift>`: the card) goes only in the write that
// puts that card into the friend's empty slot, so that the giver's device, having missed the answer, can tell a card
// that the service took from one that it refused.
bool RecordsOwnGift(const Access& a) {
  if (a.New() == a.Old()) return true;
  const Value& given = a.After({"card", "cardCollectedList", a["$friend"], a["$uid"]});
  return a.New().IsString() && given == a.New() &&
         a.Before({"card", "cardCollectedList", a["$friend"], a["$uid"]}).IsNull();
}

// Requests and invitations go only to players, so that no one fills the lists of ids that nobody holds.
bool PlayerExists(const Access& a) { return a.tree.Existed(KeysOf({"users", a["$uid"]})); }

// What the game copies into a statistic from the player's record, where older records keep other field names.
double StatisticInRecord(const Value& record, std::string_view statistic) {
  constexpr int kAdventureScorePerLevel = 1000;
  const auto either = [&](std::string_view older, std::string_view current) {
    return record[older].IsNull() ? record[current].AsDouble() : record[older].AsDouble();
  };
  if (statistic == "level") {
    if (record["adventureScore"].IsNull()) return record["adventureLevel"].AsDouble();
    return std::trunc(record["adventureScore"].AsDouble() / kAdventureScorePerLevel);
  }
  if (statistic == "firstTryWins") return either("firstTryWins", "firstTryWin");
  if (statistic == "loginDays") return either("loginDays", "logindDays");
  return record[statistic].AsDouble();
}

// Another player may fill in a missing statistic, but only with what the owner's own record says.
bool CopiesOwnersRecord(const Access& a) {
  const std::string& statistic = a.path[a.pattern.Size() - 1];
  return a.New().AsDouble() == StatisticInRecord(a.Before({"users", a["$uid"]}), statistic);
}

}  // namespace

std::span<const Rule> RuleTable() {
  // clang-format off
  static const Rule kRules[] = {
    // Nodes                                                      Read     Write
    {"env",                                                       Anyone,  Nobody},
    {"fallbackPool",                                              Anyone,  Nobody},
    {"backgroundToForegroundADShowTimes/$day",                    Anyone,  All<CurrentDay, Counts, IsOneOfFew<kAdDays>>},
    // Taps on the older start screen's buttons, counted for everyone together.
    {"adventureTotalClickCount|classicTotalClickCount",           Anyone,  Counts},

    {"users/$uid",                                                Anyone,  All<OwnerWithoutForgedInvitation,
                                                                               NamesOwnClan, KeepsPictureProgress,
                                                                               CountsEachDailyWinOnce,
                                                                               CountsEachClassicGameOnce,
                                                                               CountsEachBankedLifeOnce,
                                                                               KeepsCounters, PaysRenameRewardOnce,
                                                                               HandsOutNameForAGeneratedOne,
                                                                               StartsPurseOnce,
                                                                               RefillsAllowancesOncePerDay,
                                                                               Readable, OwnClanNameField,
                                                                               ShortPlayerName>},
    {"users/$uid/clanId",                                         Nobody,  All<Removes, Kicks>},
    {"users/$uid/isKickedOutOfClan",                              Nobody,  All<WritesTrue, Kicks>},
    {"users/$uid/JoinClanRequest",                                Nobody,  Accepts},
    {"userStats/$uid",                                            Anyone,  All<Owner, HoldsStatisticsAsNumbers, Readable>},
    {"userStats/$uid/totalScore|bestScore|gem|level|firstTryWins|highestCombo|loginDays",
                                                                  Nobody,  All<Creates, WritesNumber, PlayerExists, CopiesOwnersRecord>},
    {"userRecommend/$uid",                                        Owner,   All<Owner, OwnSize>},
    {"droviq|pavlune|spindrel/users/$uid",                        Owner,   All<Owner, OwnSize, GivesCityGiftOnce,
                                                                               MovesCityPlaceOncePerWin,
                                                                               RaisesDroviqLevelOncePerWin,
                                                                               GivesRecoveredLivesOnce>},

    {"usersLeaderboard|clansLeaderboard",                         Anyone,  Nobody},
    {"localUsersLeaderboard|countryUsersLeaderboard|monthlyUsersLeaderboard/$place",
                                                                  Anyone,  Nobody},
    {"localClansLeaderboard|countryClansLeaderboard|monthlyClansLeaderboard/$place",
                                                                  Anyone,  Nobody},
    {"usersLeaderboard/$uid",                                     Nobody,  All<Owner, HoldsPlayerRowFields, Small,
                                                                               OwnClanNameField, ShortPlayerName>},
    {"usersLeaderboard/$uid/clanName|clanIcon",                   Nobody,  All<Removes, Kicks>},
    {"localUsersLeaderboard|countryUsersLeaderboard/$place/$uid",  Nobody,  All<Owner, HoldsPlayerRowFields, Small,
                                                                               InFewPlaces, OwnClanNameField,
                                                                               ShortPlayerName>},
    {"monthlyUsersLeaderboard/$month/$uid",                       Nobody,  All<Owner, CurrentMonth, HoldsMonthlyScore, Small>},
    {"localUsersLeaderboard|countryUsersLeaderboard/$place/$uid/clanName|clanIcon",
                                                                  Nobody,  All<Removes, Kicks>},
    {"clansLeaderboard/$clan",                                    Nobody,  All<MemberOrJoining, KeepsClanName, HoldsClanRowFields,
                                                                               Small>},
    {"localClansLeaderboard|countryClansLeaderboard/$place/$clan",
                                                                  Nobody,  All<MemberOrJoining, KeepsClanName, HoldsClanRowFields,
                                                                               Small, InFewPlaces>},
    {"monthlyClansLeaderboard/$month/$clan",                      Nobody,  All<MemberOrJoining, CurrentMonth, HoldsMonthlyScore,
                                                                               KeepsRow, Small>},
    // Others read no more than a week's score.
    {"weeklyUserLeaderboard/user/$uid",                           Anyone,  Nobody},
    {"weeklyUserLeaderboard/user/$uid/latestCycle",               Nobody,  All<Owner, Small>},
    {"weeklyUserLeaderboard/user/$uid/data/$week",                Nobody,  All<Owner, Fits<kWeekBytes>, IsOneOfFew<kWeeks>>},
    {"weeklyActiveUserPool|weeklyActiveTeamPool/$week",           Anyone,  Nobody},
    {"weeklyActiveUserPool|weeklyActiveTeamPool/$week/count",     Nobody,  All<CurrentWeek, Counts, RaisesOnce,
                                                                               RaisesWithAnEntry>},
    {"weeklyActiveUserPool/$week/users/$uid",                     Nobody,  All<Owner, CurrentWeek, WritesWholeNumber>},
    {"weeklyActiveTeamPool/$week/teams/$clan",                    Nobody,  All<Member, CurrentWeek, WritesTimeOfEntering>},

    {"clans",                                                     Anyone,  Nobody},
    {"clans/$clan",                                               Anyone,  Any<All<Founds, Small, ShortClanTexts>, Dissolves>},
    {"clans/$clan/icon|desc|requiredLevel|clanType",              Nobody,  All<Admin, Small, ShortClanTexts>},
    {"clans/$clan/adminId",                                       Nobody,  All<Admin, NamesMember>},
    {"clans/$clan/nom",                                           Nobody,  All<ClanExists, MemberOrJoining, CountsMembers>},
    {"members/$clan",                                             Anyone,  Nobody},
    {"members/$clan/$uid",                                        Nobody,  All<Owner, Any<Member, Joins>, TellsTimeOfJoining,
                                                                               CountsOnlyHelpsGiven, KeepsAdminInClan, Small,
                                                                               ShortPlayerName, Any<Member, WaitedSinceKick>>},
    {"members/$clan/$uid",                                        Nobody,  All<Admin, Removes, KeepsAdminInClan,
                                                                               TakesClanOutOfRecord>},
    {"clanNames/$name",                                           Anyone,  All<Readable, IndexesOwnClan>},

    {"messages/$clan",                                            Member,  Dissolves},
    {"messages/$clan/$message",                                   Nobody,  All<Posts, Small, ShortText, DoesNotFlood,
                                                                               FewJoinRequestsInAll,
                                                                               AsksForLivesAfterCooldown>},
    {"messages/$clan/$message",                                   Nobody,  All<Removes, Any<IsOwnMessage, GivesLastHelp>>},
    {"messages/$clan/$message",                                   Nobody,  All<Removes, Admin>},
    {"messages/$clan/$message/lives",                             Nobody,  Helps},
    {"messages/$clan/$message/helpers/$uid",                      Nobody,  All<Owner, Helps>},
    {"messages/$clan/$message/rewardIds/$uid",                    Nobody,  All<Owner, Member, IsGift, Creates, WritesTrue>},
    {"lives/$uid",                                                Owner,   All<Owner, OwnSize>},
    {"lives/$uid/cnt",                                            Nobody,  All<AddsOne, Any<AnswersRequest, AnswersLifeRequest>,
                                                                               GivesAWholeLife>},
    {"lives/$uid/items/$item",                                    Nobody,  All<Creates, Any<AnswersRequest, AnswersLifeRequest>,
                                                                               GivesAWholeLife, IsOnlyItemGiven, Small,
                                                                               IsOneOfFew<kBankedLives>>},

    {"friends/friendsList/$uid",                                  Anyone,  Nobody},
    {"friends/friendsList/$uid/$sender",                          Nobody,  All<Owner, Any<Removes, KeepsStanding, Confirms>, Small,
                                                                               IsOneOfFew<kFriendEntries>>},
    {"friends/friendsList/$uid/$sender",                          Nobody,  All<Sender, AsksToBeFriends, HoldsFriendEntryFields, PlayerExists, Small,
                                                                               IsOneOfFew<kFriendEntries>, FewRequestsWaiting>},
    {"friends/friendsList/$uid/$sender",                          Nobody,  All<Sender, Confirms, AnswersOnce, KeepsChat, ClearsOrRaisesUnreadByOne,
                                                                               HoldsFriendEntryFields, Small, RaisesUnreadForMessages>},
    {"friends/friendsList/$uid/$sender",                          Nobody,  All<Sender, Exists, KeepsStanding, RaisesUnreadByOne, HoldsFriendEntryFields,
                                                                               Small, RaisesUnreadForMessages>},
    {"friends/friendsChat/$chat",                                 InChat,  All<InChat, BothHaveLeft, Removes>},
    {"friends/friendsChat/$chat/$message",                        Nobody,  All<Creates, WritesToFriend, HoldsFriendMessageFields, Small, ShortText>},
    {"friends/friendsChat/$chat/$message",                        Nobody,  All<Removes, Any<HoldsChat, IsFriendsCardRequest>>},
    {"card/cardRequestList/$uid",                                 Owner,   All<Owner, OwnSize>},
    // Its owner only empties a slot, as he takes its card: a card that he put there himself would come from nobody.
    {"card/cardCollectedList/$uid",                               Owner,   All<Owner, Removes>},
    {"card/cardCollectedList/$uid/$sender",                       Nobody,  All<Owner, Removes>},
    {"card/cardRequestList/$uid/$card",                           Friend,  Nobody},
    {"card/cardRequestList/$uid/$card/$chat",                     Nobody,  All<Removes, Any<Friend, InChat>>},
    // The giver sees whether his last card still waits there, since a second would take its place.
    {"card/cardCollectedList/$uid/$sender",                       Sender,  All<Sender, Friend, WritesText, Small, GivesRequestedCard>},
    {"card/cardTakenList/$uid/$sender",                           Owner,   All<Owner, Small, TakesWaitingCard>},
    {"card/cardTakes/$uid/$sender/$take",                         Owner,   All<Owner, Small, Any<Removes, RecordsOwnTake>,
                                                                               IsOneOfFew<kTakesKept>>},
    {"card/cardGifts/$uid/$friend/$gift",                         Owner,   All<Owner, Small, Any<Removes, RecordsOwnGift>,
                                                                               IsOneOfFew<kGiftsKept>>},

    {"eventInvitations/$cycle/$uid",                              Anyone,  Nobody},
    {"eventInvitations/$cycle/$uid/$sender",                      Nobody,  Any<All<Owner, Removes>, All<Sender, WritesEmptyText, CurrentCycle,
                                                                               PlayerExists, Small,
                                                                               IsOneOfFew<kInvitations>,
                                                                               FewInvitationsSent>>},
  };
  // clang-format on
  return kRules;
}

}  // namespace zembrel::realtime
