#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/async/task.h"

namespace zembrel {

// Where the player's files live: `Shared<DataFolder>()`. It is locked against a second copy of the game.
//
// Files are named relative to it ("gameData.json", "Temp/Save.txt"); a name that leads out of it is an
// `InvalidArgument`. Changes are made atomically, in the order asked, on another thread, and reads see them at once.
// A change that fails is logged and leaves the old file as it was.
class DataFolder {
 public:
  // Called on the main thread, a frame or so later: with nothing on success, otherwise with what went wrong.
  using Done = std::function<void(const std::optional<std::string>& failure)>;

  // $XDG_DATA_HOME/zembrel, or ~/.local/share/zembrel.
  static std::filesystem::path DefaultPath();

  // Creates the folder. Throws an `Error` for the player to read when it cannot be written or is in use.
  explicit DataFolder(const std::filesystem::path& path);
  // Finishes every change first.
  ~DataFolder();

  const std::filesystem::path& Path() const;
  std::filesystem::path PathOf(const std::string& name) const;

  bool Exists(const std::string& name);
  // Nothing when there is no such file; an `Error` when there is one that cannot be read, or what stands there is not a
  // regular file (a pipe, which is not waited on, or a device).
  std::optional<std::string> Read(const std::string& name);
  // The same, but what can never be read as a file (a folder, a socket, a pipe, a link that loops), or a file in the
  // place of a folder on the way to it, is set aside and gives nothing; so is a link that leads nowhere in the place of
  // such a folder, where nothing could be written. The log says why, where it was kept and then `instead`: what the
  // game does without it. What cannot be set aside (its folder may not be written) stays, and gives nothing all the
  // same. Any other failure to read is the `Error` of `Read`, and the file stays as it is.
  std::optional<std::string> ReadOrSetAside(const std::string& name, std::string_view instead);
  // The bytes in the file, once the changes asked for have been made; nothing when there is no such file.
  std::optional<std::uintmax_t> SizeOf(const std::string& name);

  void Write(const std::string& name, std::string content, Done done = {});
  // The same, but a failure is told only to `done`: for a file written again and again, whose owner reports a failure
  // once however often it comes back.
  void WriteUnlogged(const std::string& name, std::string content, Done done);
  // The same, for a file that must not lose what it holds: while the disk refuses it, its latest content is written
  // again by `WriteRefusedAgain` until the disk takes it, where nothing asks for it any more too. A refusal is logged
  // once until a write of the file is taken. Any later change asked of the file, or of a folder that holds it, takes
  // the place of what was refused, unless a change of another file was asked between them: then both are written, in
  // the order asked. What the disk refused of other files is written again first. `done` is told of each try made while
  // this is the latest change of the file.
  void WriteUntilTaken(const std::string& name, std::string content, Done done);
  // Writes again what the disk refused of `WriteUntilTaken`: 2 s by `seconds` (a clock that never runs backwards, read
  // afresh at each call) after the refusal was reported, or, with no `seconds`, at once; once one is due, all go, in
  // the order asked. The host does this every frame, and at once as the game pauses or quits.
  void WriteRefusedAgain(std::optional<double> seconds);
  // Ends when the file is on disk, and fails with an `Error` if it cannot be written.
  Task<> WriteAsync(const std::string& name, std::string content);
  // Adds to the end of a file, creating it: for what a download brings, piece by piece. Unlike `Write` it is not
  // atomic: a crash may keep part of a piece. `done` may be absent.
  void Append(const std::string& name, std::string piece, Done done = {});
  // Moves a file in the folder into the place of another, atomically.
  Task<> MoveAsync(const std::string& from, const std::string& to);
  // Removes a file, or a folder with all that it holds.
  void Remove(const std::string& name, Done done = {});
  // Renames a damaged file to "<name>.bad" ("<name>.bad2", ... rather than replace an earlier one), and returns that.
  std::string SetAside(const std::string& name);
  // Sets aside what stands in the place of the folder `name` and can never be one (a file, a link that loops), so that
  // files can be written under it, once the changes asked for have been made, and logs it. Returns the name it was kept
  // under, or "" when the place was free, a folder or a link to one. An `Error` when it cannot be moved, and when it is
  // a link that cannot be followed (one that leads nowhere, as to a disk that is away), which is left as it is.
  std::string SetAsideUnlessFolder(const std::string& name);
  // Copies a file that will be replaced to the name that `SetAside` would give, atomically, and returns that. When the
  // last file kept so already holds the same bytes, it makes no other copy and returns that one.
  std::string KeepCopy(const std::string& name);

  // Waits until every change has been made or has failed.
  void WaitUntilIdle();
  // The same without holding up the main thread: ends on it, a frame or so later, once every change asked for before
  // has been made or has failed.
  Task<> IdleAsync();
  // The same, and false if one has failed since the last flush.
  bool Flush();
  // Calls the callbacks of finished changes. The host does this every frame. A change that a callback asks for is
  // reported at a later call, however soon it is made.
  void Poll();

 private:
  // The name that the last file set aside took ("" when there is none), and the name that the next one takes.
  std::pair<std::string, std::string> NamesAside(const std::string& name);

  struct State;
  std::unique_ptr<State> state;
};

}  // namespace zembrel
