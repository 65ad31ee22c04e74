#pragma once

#include <string>
#include <string_view>

#include "engine/async/task.h"
#include "engine/core/date_time.h"
#include "social/backend/records.h"
#include "social/backend/update_dictionary.h"

namespace zembrel::social {

// Whether the chat would take this text for a help request, a join request, a gift or an event.
bool IsReservedChatText(std::string_view content);

}  // namespace zembrel::social

// The chat of the player's clan. For a player in no clan these raise `InvalidOperation`.
namespace zembrel::social::User {

// Raises `InvalidArgument` for a reserved text.
Task<> SendMessageAsync(std::string content);
Task<> AskForHelpAsync();
// Counts the help on the UTC day of `now`, a time by the network clock, and puts a life in the asker's bank, in one
// commit.
Task<> OfferHelpAsync(Message message, DateTime now);
// Only notes that the player has claimed the gift, once the link is up, and ends once the service has taken the note.
// False if that was noted before, also by another device of the player's at the same time.
Task<bool> ClaimIAPRewardAsync(Message message);
// For the admin: removes the request, and invites its sender if it is accepted and the sender is still in no clan.
// Ends when the writes have been started; false when an accepted sender is in another clan, and so was not invited.
Task<bool> AnswerJoinRequestAsync(Message request, bool accept);

// Asks another clan to be let in. False if the player has a clan; true once the write has been started.
Task<bool> SendJoinClanMessageAsync(std::string cid);

// Counts one more help in this device's history, on the UTC day of `now`, and adds to the update the sum of the
// history's days from seven before that day on (a day after it, left by a clock that ran ahead, counts too), with each
// day's count. A day on which `stored`, the member record's counts by day, holds more is raised to it first. Gives the
// day on which it counted the help.
DateTime IncWeeklyHelps(const UpdateDictionary& update, const std::string& cid, const DateTime& now,
                        const Value& stored = {});
// Drops the days more than seven before that of `now` and saves the history.
void ClearOutdatedHelpHistory(const DateTime& now);

}  // namespace zembrel::social::User
