#pragma once

#include <optional>
#include <string>

#include "engine/async/task.h"
#include "social/backend/records.h"

// The signed-in player: the record and its public copies. More of `User` is in clan_membership.h, clan_chat.h,
// lives_bank.h, leaderboards.h, period_scores.h and friends.h. No operation checks a right, a limit or a name rule;
// the screens do that first.
namespace zembrel::social::User {

// Follows the account that is signed in; "" for nobody.
std::string Id();

// users/<id>, and the node at a path below it, where every game mode keeps its values. These and the references below
// read nothing, and throw `InvalidOperation` when nobody is signed in.
DbRef GetRecordReference();
DbRef GetReference(std::string_view path);

inline DbRef Name() { return GetReference("name"); }
// The first name that the game handed out in place of a generated one (see `RenameFromAsync`).
inline DbRef GivenName() { return GetReference("givenName"); }
inline DbRef Avatar() { return GetReference("avatar"); }
inline DbRef Frame() { return GetReference("frame"); }
inline DbRef Region() { return GetReference("region"); }
inline DbRef ClanId() { return GetReference("clanId"); }
inline DbRef Level() { return GetReference("level"); }
inline DbRef Currency() { return GetReference("currency"); }
inline DbRef Lives() { return GetReference("lives"); }
inline DbRef CreatedAt() { return GetReference("createdAt"); }
inline DbRef LastConnectedDevice() { return GetReference("lastConnectedDevice"); }
inline DbRef IsKickedOutOfClan() { return GetReference("isKickedOutOfClan"); }
inline DbRef MonthlyScore() { return GetReference("monthlyScore"); }
inline DbRef Timestamp() { return GetReference("timestamp"); }
inline DbRef LastAskForHelpTime() { return GetReference("lastAskForHelpTime"); }

// The requests to friends that are left for today, and when each allowance was last refilled.
inline DbRef FriendLifeDonationRequestsCount() { return GetReference("friendLifeDonationRequestsCount"); }
inline DbRef LatestFriendLifeDonationRequestsTime() { return GetReference("latestFriendLifeDonationRequestsTime"); }
inline DbRef FriendCardDonationRequestsCount() { return GetReference("friendCardDonationRequestsCount"); }
inline DbRef LatestFriendCardDonationRequestsTime() { return GetReference("latestFriendCardDonationRequestsTime"); }

DbRef LivesBank();
inline DbRef LivesBankCnt() { return LivesBank().Child("cnt"); }
inline DbRef LivesBankItems() { return LivesBank().Child("items"); }
// The week that the weekly screen last showed.
DbRef WeeklyKey();
// userStats/<id>
DbRef Stats();

// Writes these fields, `createdAt` and `lastConnectedDevice`. Other fields of an existing record stay.
Task<> CreateAsync(std::string userId, std::string name, int level, int currency, int lives, std::string region);
Task<> CreateAsync(std::string userId, Value::Map data);
// Whether this installation has already seen to the signed-in player's record.
bool HasCreatedRecord();
void MarkRecordCreated();

// Deletes the record, the lives bank and the board rows, and takes the player out of the clan.
Task<> DeleteAsync();
bool IsDeleting();

// Each changes the record, the board rows and the member record together.
Task<> RenameAsync(std::string newName);
// The same, and then sets these fields of the player's record in a write of their own, so that the rules may refuse
// them and still take the name. A name that the rules refuse twice stays as it was, and one that fails otherwise
// throws. Returns whether the fields were taken.
Task<bool> RenameAsync(std::string newName, Value::Map ownFields);
// The same in one write with these fields and, for a linked account, the player's level: the service takes all of it
// or nothing, so a refused name leaves the fields as they were.
Task<> RenameWithLvAsync(std::string newName, Value::Map ownFields);
// The same for a name that the game hands out in place of a generated one, noted as `GivenName` in the same write.
// Nothing is sent when the name is no longer `oldName` as the write is ready to go, as after one that the player has
// taken meanwhile on this device; and the service refuses it where the stored name is no longer a generated one, as
// after one taken on another device. Either way the player's name stays. Returns whether the service took the name.
Task<bool> RenameFromAsync(std::string oldName, std::string newName);
// Whether `RenameFromAsync` has sent this name for the signed-in player in this run: one the game chose, not he.
bool IsHandedOutName(const std::string& name);
Task<> SetAvatarAsync(std::string newAvatar);
Task<> SetFrameAsync(std::string newFrame);
// The avatar and the frame that were chosen together, in one write, so that a kill keeps both or neither; either may
// be left as it is.
Task<> SetLookAsync(std::optional<std::string> newAvatar, std::optional<std::string> newFrame);

// Also adds 1 to the weekly score and, from the threshold level on, to the monthly scores of `timestamp`, and lists
// the player's clan under its name if it is not yet.
Task<> SetLevelAsync(int newLevel, DateTime timestamp);
Task<> LevelUpAsync(DateTime timestamp);
// A level change makes sure of the country rows only once. After this the next one does again, as a new record needs.
void RecheckCountryRows();

Task<UserBriefInfo> GetUserBriefInfoAsync();
// The game's scores give a player rows on the boards whatever his level. Below the boards' level, where those rows
// are, they take his record's name, avatar and frame and his clan's name and icon in a commit of their own, made
// once the service has taken the change that calls for it: the change waits for no answer, and a game that quits before
// that leaves the rows as they were until the next change or level. Fields that the rows hold already are not written.
Task<> CopyRecordOntoRowsAsync();
// The player's clan without its members. None if the player has no clan id, or one that names no clan.
Task<std::optional<ClanInfo>> GetOwnClanAsync();
// Of any player; none if there is none.
Task<std::optional<std::string>> GetAvatarAsync(std::string userId);
Task<std::optional<std::string>> GetFrameAsync(std::string userId);

}  // namespace zembrel::social::User
