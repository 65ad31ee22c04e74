#include "engine/host/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <system_error>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/host/file_descriptor.h"
#include "engine/host/files.h"
#include "engine/host/write_queue.h"

namespace zembrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockFile = ".lock";

// How long a refused write of `WriteUntilTaken` waits before it is made again.
constexpr double kWriteAgainAfter = 2;

Error Unwritable(const fs::path& folder, std::error_code reason) {
  return Error(fmt::format("cannot write to the data folder {}: {}. Choose another with --data", folder.string(),
                           reason.message()));
}

int OpenLockFile(const fs::path& folder) {
  std::error_code error;
  if (fs::create_directories(folder, error)) {
    fs::permissions(folder, fs::perms::owner_all, error);
  } else if (error) {
    throw Unwritable(folder, error);
  }
  const bool writable = access(folder.c_str(), W_OK) == 0;
  const int lock = writable ? open((folder / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR) : -1;
  if (lock < 0) {
    throw Unwritable(folder, {errno, std::generic_category()});
  }
  return lock;
}

// Whether what stands at `path` could never be read as a file, however often the game tried: a folder, a socket, a
// pipe, a device or a link that loops. Any other failure (too many open files, a disk or network that fails for a
// while, a file that another user owns) says nothing against the file.
bool CannotBeAFile(const fs::path& path) {
  struct stat entry{};
  if (stat(path.c_str(), &entry) != 0) return errno == ELOOP;
  return !S_ISREG(entry.st_mode);
}

// What stands in the way of reading `name` in `folder` for good, as a name in the folder: the file itself, as above, or
// what stands in the place of a folder on the way to it (a file, a link that loops). Nothing when there is none.
std::optional<fs::path> InTheWay(const fs::path& folder, const fs::path& name) {
  fs::path leading;
  for (const fs::path& part : name.parent_path()) {
    leading /= part;
    struct stat entry{};
    if (stat((folder / leading).c_str(), &entry) != 0) return errno == ELOOP ? std::optional(leading) : std::nullopt;
    if (!S_ISDIR(entry.st_mode)) return leading;
  }
  return CannotBeAFile(folder / name) ? std::optional(name) : std::nullopt;
}

// A link that leads nowhere in the place of a folder on the way to `name` in `folder`, as a name in the folder: nothing
// can be written under it. Nothing when there is none.
std::optional<fs::path> LinkToNowhereOnTheWay(const fs::path& folder, const fs::path& name) {
  fs::path leading;
  for (const fs::path& part : name.parent_path()) {
    leading /= part;
    struct stat entry{};
    if (stat((folder / leading).c_str(), &entry) == 0) continue;
    if (errno != ENOENT) return std::nullopt;
    return lstat((folder / leading).c_str(), &entry) == 0 ? std::optional(leading) : std::nullopt;
  }
  return std::nullopt;
}

// Whether `file` is a file that holds `content`; what cannot be read (a folder, a link that loops) does not.
bool Holds(const fs::path& file, std::string_view content) {
  try {
    return ReadRegularFileIfPresent(file) == content;
  } catch (const Error&) {
    return false;
  }
}

// Whether `file` lies inside the folder `place`, at any depth. Both are lexically normal, without a trailing separator.
bool IsWithin(const fs::path& file, const fs::path& place) {
  const auto [inPlace, inFile] = std::mismatch(place.begin(), place.end(), file.begin(), file.end());
  return inPlace == place.end() && inFile != file.end();
}

std::function<void()> Replacing(fs::path file, std::string content) {
  return [file = std::move(file), content = std::move(content)] { ReplaceFile(file, content); };
}

}  // namespace

struct DataFolder::State {
  explicit State(const fs::path& folder) : path(fs::absolute(folder)), lock(OpenLockFile(path)) {}

  // A change asked of `WriteUntilTaken` that the disk may not hold yet.
  struct Owed {
    fs::path file;
    std::shared_ptr<const std::string> content;
    Done done;
    // Of its latest try.
    std::uint64_t number = 0;
    bool refused = false;
    // When the refusal was reported, by the clock of `WriteRefusedAgain`: at its first call after the report.
    std::optional<double> reportedAt;
  };

  // Tries the change `owed[index]`, and keeps it to be tried again if the disk refuses it. Only the tries of a file's
  // latest change are told, so that its owner never takes an earlier one for the one that holds all.
  void Try(std::size_t index) {
    Owed& change = owed[index];
    change.number = ++changes;
    change.refused = false;
    change.reportedAt.reset();
    const auto later = owed.begin() + static_cast<std::ptrdiff_t>(index) + 1;
    const bool latest = std::none_of(later, owed.end(), [&](const Owed& next) { return next.file == change.file; });
    queue.Add(
        [file = change.file, content = change.content] { ReplaceFile(file, *content); },
        [this, file = change.file, number = change.number,
         done = latest ? change.done : Done()](const std::optional<std::string>& failure) {
          if (failure) {
            if (failing.insert(file).second) {
              LogError("{}; it is written again until the disk takes it, and logged no more until then", *failure);
            }
          } else {
            failing.erase(file);
          }
          if (const auto found = std::ranges::find(owed, number, &Owed::number); found != owed.end()) {
            if (failure) {
              found->refused = true;
            } else {
              // The disk holds it, and so all that was asked of the file before it.
              const auto end = found + 1;
              owed.erase(std::remove_if(owed.begin(), end, [&](const Owed& earlier) { return earlier.file == file; }),
                         end);
            }
          }
          if (done) done(failure);
        },
        /*logged=*/false);
  }

  // Writes again all that was refused, in the order asked: the disk never holds a change without those asked before it
  // of other files (a spent try before the save that takes its game out), unless it refuses one and takes a later one.
  void WriteAllRefusedAgain() {
    for (std::size_t index = 0; index < owed.size(); ++index) {
      // A later change of the file on its way holds all that this one does, and lands first: this one would undo it.
      const auto overtaking = [&](const Owed& later) { return later.file == owed[index].file && !later.refused; };
      if (owed[index].refused &&
          std::none_of(owed.begin() + static_cast<std::ptrdiff_t>(index) + 1, owed.end(), overtaking)) {
        Try(index);
      }
    }
  }

  // Another change is asked of `file`: what was refused of it gives way, a write of it on its way is not kept if
  // refused, and a refusal after it is a new one. With `within`, so does each file under it: a folder removed or moved
  // away takes what it holds along, and a write made again afterwards would bring the folder back.
  void Supersede(const fs::path& named, bool within = false) {
    const fs::path file = named.has_filename() ? named : named.parent_path();
    const auto affected = [&](const fs::path& other) { return other == file || (within && IsWithin(other, file)); };
    std::erase_if(owed, [&](const Owed& change) { return affected(change.file); });
    std::erase_if(failing, affected);
  }

  fs::path path;
  FileDescriptor lock;  // the system releases it however the game ends, so a crash never locks the player out
  WriteQueue queue;
  std::uint64_t changes = 0;
  // In the order asked. A change gives way to the next of its file only where no change of another file came between
  // them: else that one would land without it.
  std::vector<Owed> owed;
  // Files that `WriteUntilTaken` has found refused since it last wrote them: their refusals are not logged again.
  std::set<fs::path> failing;
};

fs::path DataFolder::DefaultPath() {
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && fs::path(dataHome).is_absolute()) {
    return fs::path(dataHome) / "zembrel";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local/share/zembrel";
  }
  throw Error("neither XDG_DATA_HOME nor HOME is set. Name a data folder with --data");
}

DataFolder::DataFolder(const fs::path& path) : state(std::make_unique<State>(path)) {
  if (flock(state->lock.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    throw Error(fmt::format("another copy of the game is using {}. Close it, or choose another folder with --data",
                            state->path.string()));
  }
}

DataFolder::~DataFolder() = default;

const fs::path& DataFolder::Path() const { return state->path; }

fs::path DataFolder::PathOf(const std::string& name) const {
  const fs::path relative = fs::path(name).lexically_normal();
  if (relative.empty() || relative.is_absolute() || relative == "." || *relative.begin() == ".." ||
      name.find('\0') != std::string::npos) {
    throw InvalidArgument(fmt::format("\"{}\" is not a name inside the data folder", name));
  }
  return state->path / relative;
}

bool DataFolder::Exists(const std::string& name) {
  WaitUntilIdle();
  return fs::exists(PathOf(name));
}

std::optional<std::string> DataFolder::Read(const std::string& name) {
  WaitUntilIdle();
  return ReadRegularFileIfPresent(PathOf(name));
}

std::optional<std::string> DataFolder::ReadOrSetAside(const std::string& name, std::string_view instead) {
  // Nothing could ever be read from what is set aside, so one that cannot be moved (its folder may not be written) is
  // left where it stands: the game does without it all the same, and the writes that fail after it say so.
  const auto setAside = [this](const fs::path& inTheWay) -> std::string {
    try {
      return "kept as " + SetAside(inTheWay.string());
    } catch (const std::exception& unmoved) {
      return fmt::format("left in place, as it cannot be set aside ({})", unmoved.what());
    }
  };
  const fs::path normal = fs::path(name).lexically_normal();
  std::optional<std::string> content;
  try {
    content = Read(name);
  } catch (const Error& unreadable) {
    const std::optional<fs::path> inTheWay = InTheWay(Path(), normal);
    if (!inTheWay) throw;
    LogError("{}; {}, {}", unreadable.what(), setAside(*inTheWay), instead);
    return std::nullopt;
  }
  if (const std::optional<fs::path> nowhere = content ? std::nullopt : LinkToNowhereOnTheWay(Path(), normal)) {
    LogError("cannot write {}: {} is a link that leads nowhere; {}, {}", PathOf(name).string(),
             (Path() / *nowhere).string(), setAside(*nowhere), instead);
  }
  return content;
}

std::optional<std::uintmax_t> DataFolder::SizeOf(const std::string& name) {
  WaitUntilIdle();
  std::error_code missing;
  const std::uintmax_t size = fs::file_size(PathOf(name), missing);
  return missing ? std::nullopt : std::optional(size);
}

void DataFolder::Write(const std::string& name, std::string content, Done done) {
  const fs::path file = PathOf(name);
  state->Supersede(file);
  state->queue.Add(Replacing(file, std::move(content)), std::move(done));
}

void DataFolder::WriteUnlogged(const std::string& name, std::string content, Done done) {
  const fs::path file = PathOf(name);
  state->Supersede(file);
  state->queue.Add(Replacing(file, std::move(content)), std::move(done), false);
}

// What the disk refused of other files goes first, so that the disk never holds this change without those asked before
// it.
void DataFolder::WriteUntilTaken(const std::string& name, std::string content, Done done) {
  const fs::path file = PathOf(name);
  std::vector<State::Owed>& owed = state->owed;
  if (!owed.empty() && owed.back().file == file) owed.pop_back();
  state->WriteAllRefusedAgain();
  owed.push_back({file, std::make_shared<const std::string>(std::move(content)), std::move(done)});
  state->Try(owed.size() - 1);
}

// Once one refused change is due, all go, in the order asked.
void DataFolder::WriteRefusedAgain(std::optional<double> seconds) {
  bool isDue = false;
  for (State::Owed& change : state->owed) {
    if (!change.refused) continue;
    if (seconds && !change.reportedAt) change.reportedAt = *seconds;
    isDue = isDue || !seconds || *seconds - *change.reportedAt >= kWriteAgainAfter;
  }
  if (isDue) state->WriteAllRefusedAgain();
}

Task<> DataFolder::WriteAsync(const std::string& name, std::string content) {
  const CompletionSource<> written;
  Write(name, std::move(content), [written](const std::optional<std::string>& failure) {
    failure ? written.SetError(std::make_exception_ptr(Error(*failure))) : written.SetResult();
  });
  return written.GetTask();
}

void DataFolder::Append(const std::string& name, std::string piece, Done done) {
  const fs::path file = PathOf(name);
  state->Supersede(file);
  state->queue.Add([file, piece = std::move(piece)] { AppendToFile(file, piece); }, std::move(done));
}

Task<> DataFolder::MoveAsync(const std::string& from, const std::string& to) {
  const CompletionSource<> moved;
  state->Supersede(PathOf(from), /*within=*/true);
  state->Supersede(PathOf(to), /*within=*/true);
  state->queue.Add([from = PathOf(from), to = PathOf(to)] { MoveFile(from, to); },
                   [moved](const std::optional<std::string>& failure) {
                     failure ? moved.SetError(std::make_exception_ptr(Error(*failure))) : moved.SetResult();
                   });
  return moved.GetTask();
}

void DataFolder::Remove(const std::string& name, Done done) {
  const fs::path file = PathOf(name);
  state->Supersede(file, /*within=*/true);
  state->queue.Add([file] { fs::remove_all(file); }, std::move(done));
}

std::pair<std::string, std::string> DataFolder::NamesAside(const std::string& name) {
  WaitUntilIdle();
  std::pair<std::string, std::string> names{"", name + ".bad"};
  // A link kept aside counts as itself, even one that loops or leads nowhere.
  for (int number = 2; fs::exists(fs::symlink_status(PathOf(names.second))); ++number) {
    names.first = std::exchange(names.second, fmt::format("{}.bad{}", name, number));
  }
  return names;
}

std::string DataFolder::SetAside(const std::string& name) {
  std::string kept = NamesAside(name).second;
  state->Supersede(PathOf(name));
  fs::rename(PathOf(name), PathOf(kept));
  return kept;
}

std::string DataFolder::SetAsideUnlessFolder(const std::string& name) {
  WaitUntilIdle();
  const fs::path path = PathOf(name);
  struct stat entry{};
  if (lstat(path.c_str(), &entry) != 0) return "";
  // A link is the player's way to a folder elsewhere, as to a cache on another disk. One that leads nowhere may do so
  // only while that disk is away, and one that cannot be followed for a while may be followed at the next try: only a
  // link that loops is never a folder.
  if (S_ISLNK(entry.st_mode) && stat(path.c_str(), &entry) != 0 && errno != ELOOP) {
    const std::string reason = std::generic_category().message(errno);
    std::error_code unread;
    throw Error(fmt::format("{} leads to {}, which cannot be reached ({}); the link is left as it is", name,
                            fs::read_symlink(path, unread).string(), reason));
  }
  if (S_ISDIR(entry.st_mode)) return "";
  try {
    std::string kept = SetAside(name);
    LogWarning("{} stood where a folder goes, and is kept as {}", path.string(), kept);
    return kept;
  } catch (const fs::filesystem_error& unmoved) {
    throw Error(fmt::format("{} is not a folder and cannot be set aside: {}", name, unmoved.code().message()));
  }
}

std::string DataFolder::KeepCopy(const std::string& name) {
  const std::string content = Read(name).value_or("");
  auto [last, next] = NamesAside(name);
  if (!last.empty() && Holds(PathOf(last), content)) return last;
  ReplaceFile(PathOf(next), content);
  return next;
}

void DataFolder::WaitUntilIdle() { state->queue.WaitUntilIdle(); }

Task<> DataFolder::IdleAsync() {
  const CompletionSource<> idle;
  state->queue.Add([] {}, [idle](const std::optional<std::string>&) { idle.SetResult(); });
  return idle.GetTask();
}

bool DataFolder::Flush() {
  WaitUntilIdle();
  return !state->queue.TakeFailed();
}

void DataFolder::Poll() { state->queue.Deliver(); }

}  // namespace zembrel
