#include "shell/save/game_config_dao.h"

#include "engine/async/scheduler.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "shell/save/migrate.h"

namespace zembrel::shell {
namespace {

// What can never be a file there is set aside and gives nothing. A file that fails to be read for now (a failing disk,
// no descriptors left) stops the start, since the first save would otherwise end the only chance to carry it over. So
// does the older build's file that it could not read at a start and keeps for a later one: it holds the player's
// records, which the older file holds only what a run begun as a first play added to.
std::string ReadOlderFile(std::string_view saveKey) {
  DataFolder& folder = Shared<DataFolder>();
  std::string file =
      folder.ReadOrSetAside(std::string(Migrate::kOlderFile), "the older version's save is not carried over")
          .value_or("");
  const std::string waiting =
      folder
          .ReadOrSetAside(std::string(Migrate::kOlderUnreadFile), "the older version's save is carried over without it")
          .value_or("");
  return Migrate::TextToMigrate(std::move(file), waiting, saveKey);
}

}  // namespace

std::shared_ptr<GameConfigDao> GameConfigDao::Load(std::string_view olderSaveKey) {
  auto& folder = Shared<DataFolder>();
  const DateTime now = DateTime::Utc(Time::Now());
  const auto record = std::make_shared<GameConfigDao>(now);

  // What can never be read as the file is set aside, and the record is made as where there is none.
  const auto text = folder.ReadOrSetAside(kFile, "the record is made as where there is none");
  if (!text) {
    SomeDataInit(*record, now);
    const auto outcome = Migrate::DataMigrate(ReadOlderFile(olderSaveKey), olderSaveKey, *record, now);
    // Without either file the player may be new, or one whose save was lost: the cloud tells which, once it answers.
    record->needsCloudDefaults = outcome != Migrate::Outcome::Migrated;
    return record;
  }

  LogInfo("GameConfigDao loaded from {}", folder.PathOf(kFile).string());
  const std::string damage = ReadJson(*text, *record);
  const bool hadGame = record->HasUnfinishedGame();
  SomeDataInit(*record, now);
  if (!damage.empty()) {
    // The damaged file stays in its place until a save replaces it, so that a start cut short, or a disk that refuses
    // the save, finds it again and reads the same.
    LogError("{} is damaged ({}); a copy is kept as {}, going on with what could be read", kFile, damage,
             folder.KeepCopy(kFile));
    record->needsCloudDefaults = true;
    record->Save();
  } else if (hadGame && !record->HasUnfinishedGame()) {
    // The next save leaves the game out; the copy keeps it for whoever can mend it. Since it cannot be played on, a
    // copy that cannot be written does not stop the start.
    try {
      LogError("{} holds a game in progress that cannot be continued; a copy is kept as {}", kFile,
               folder.KeepCopy(kFile));
    } catch (const Error& error) {
      LogError("{} holds a game in progress that cannot be continued, and no copy of it could be kept: {}", kFile,
               error.what());
    }
  }
  return record;
}

void GameConfigDao::TurnYearIfDue() {
  const DateTime now = DateTime::Utc(Time::Now());
  if (!IsSameLocalYear(timeStampSave, now)) TurnYear(now);
}

void GameConfigDao::Save() {
  // The time stamp is all that says which year the days belong to.
  TurnYearIfDue();
  timeStampSave = DateTime::Utc(Time::Now()).UnixMillis();
  Shared<DataFolder>().WriteUntilTaken(kFile, ToJson(*this),
                                       [weak = weak_from_this()](const std::optional<std::string>& failure) {
                                         if (const auto record = weak.lock()) {
                                           record->saveFailing.Set(failure.has_value());
                                         }
                                       });
}

bool GameConfigDao::SaveAndWait() {
  Save();
  return WaitForSaves();
}

bool GameConfigDao::WaitForSaves() {
  DataFolder& folder = Shared<DataFolder>();
  folder.WaitUntilIdle();
  // Tells the record now rather than at the next frame.
  folder.Poll();
  return !saveFailing.Get();
}

void GameConfigDao::SaveWithoutBoard() {
  mainMatrixData.reset();
  Save();
}

void GameConfigDao::EstimateStartDate(int loginDays) {
  const std::int64_t estimate = DateTime::Utc(Time::Now()).AddDays(1 - std::max(loginDays, 1)).UnixMillis();
  timeStampStartGame = timeStampStartGame == 0 ? estimate : std::min(timeStampStartGame, estimate);
}

}  // namespace zembrel::shell
