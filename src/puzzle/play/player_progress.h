#pragma once

#include "engine/async/cancellation.h"
#include "puzzle/rules/game.h"
#include "shell/art/pixel_texture_manager.h"

// What games add to the player's lasting record: in the save here, and in the cloud through `social::IProgress`.
namespace zembrel::puzzle {

// Keeps the classic game's score as the best if it is. True the moment that it first beats an earlier best.
bool RecordBestScore(Game& game);

// An id for a new classic game, or for the part of one after a revive.
std::string NewGameId();
// Before the save of a revive of a classic game that came back at its offer: adds its score so far to the cloud's sum
// and to the device's total, and goes on under a new id, from that score. An end counted before a kill brought the game
// back is then not counted again, and the points after the revive still count. `RaiseTotalScore` follows the save.
void RecordRevive(Game& game);
// The cloud's total, which knows no game's id, takes the device's once the save that holds it is on the disk: at once
// when `saved`, else with the first save that the disk takes. Raised before a save that the disk refused, it would
// count a game again that a kill brought back.
void RaiseTotalScore(bool saved);

// Each takes the game out of the save in the same write that credits it, so a game counts exactly once.
// A daily level lost also spends its first try.
void RecordLoss(const Game& game);
// Ends at once unless the picture's place is stale (`TempRuntimeDate::pictureProgressStale`): then the win's two tiles
// go in the win's own write onto the place that the service holds, refused with it where another device counted the
// same win, and this ends once the place is read again with them. When this read fails, or the game quits during it,
// the place stays stale, and the next read shows them.
Task<> RecordDailyWin(const Game& game);
// A daily level lost as the app was closed, during its revive offer, stays in the save for that offer to come back.
// When another game takes its place there, this records the loss as the refused offer would have: the streak ends and,
// for a level of today as the pictures offer, the level's first try is spent.
void RecordLevelLeftLost(const Game& level);

// Sends the daily wins of the account signed in that an earlier run saved and may have been killed before sending, or
// that waited for a disk that refused their save (`dailyWinsToSend`), unless their writes wait in the queue still, and
// forgets them. The service counts a win once, so one sent before the kill counts nothing more.
// Until the service answers, the picture's place read shows their tiles as taken; while they wait for the disk, the
// place is this device's.
void SendDailyWinLeftUnsent();

// Spends the first try of the daily level being played, as a loss or a fresh start does; a classic game has none.
// For a level chosen by its place in the pictures, this player's device keeps the last 16 spent, and `IsFirstTry` is
// false for those: the picture page begins them again as no first try, while one left unfinished and taken up again
// still is one. A calendar level is not kept here: a cell of its day is a first play only when it is first begun.
void SpendFirstTry();
bool IsFirstTry(int levelId);

// Reads the player's place in the pictures, uncovers the tiles that an earlier version of the game left owed to it,
// moves on from a finished page, and notes the place in `TempRuntimeDate`. The place stays stale while a win sent with
// its tiles is unanswered.
// A win writes that note back, so this must have succeeded before any daily level starts. Raises `Cancelled` with the
// token, and then notes nothing.
Task<shell::PixelTextureInfo> LoadPictureProgress(CancellationToken token = {});
// The same for a place already known.
shell::PixelTextureInfo NotePictureProgress(shell::PixelTextureInfo progress);

}  // namespace zembrel::puzzle
