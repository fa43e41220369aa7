#include "data_folder.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace shell {

namespace fs = std::filesystem;

namespace {

std::string userName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Creates the folder and every missing parent with mode 0700: only this user may look inside.
std::error_code makePrivateFolders(const fs::path& dir) {
  fs::path prefix;
  for (const auto& part : dir) {
    prefix /= part;
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  }
  return {};
}

// The engine's database files of one origin: "<origin>.localstorage" with its "-wal" and "-shm".
bool isDatabase(const fs::path& file) { return file.extension() == ".localstorage"; }

std::uintmax_t sizeOf(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

bool hasSqliteHeader(const fs::path& file) {
  static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  return in.read(head, sizeof head) && std::memcmp(head, kHeader, sizeof head) == 0;
}

enum class StoreState { Empty, Good, Damaged };

// Empty: no database with content (a fresh database may have its pages in the -wal file alone).
// Damaged: a database file that is not one, or that cannot be read.
StoreState storeState(const fs::path& store) {
  std::error_code ec;
  bool any = false;
  for (const auto& entry : fs::directory_iterator(store, ec)) {
    const fs::path& file = entry.path();
    if (!isDatabase(file)) continue;
    const fs::path wal = file.string() + "-wal";
    if (sizeOf(file) == 0 && sizeOf(wal) == 0) continue;
    if (sizeOf(file) > 0 && !hasSqliteHeader(file)) return StoreState::Damaged;
    any = true;
  }
  if (ec && ec != std::errc::no_such_file_or_directory) return StoreState::Damaged;
  return any ? StoreState::Good : StoreState::Empty;
}

// Copies the store's files (not the -shm index, which the database rebuilds) into a fresh `to`,
// through a sibling folder that replaces `to` only once it is complete.
bool copyStore(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::path temp = to.string() + ".tmp";
  fs::remove_all(temp, ec);
  if (mkdir(temp.c_str(), 0700) != 0) return false;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.ends_with("-shm")) continue;
    if (!fs::copy_file(entry.path(), temp / name, ec)) break;
  }
  if (!ec) {
    const fs::path old = to.string() + ".old";
    fs::remove_all(old, ec);
    ec.clear();
    if (fs::exists(to)) fs::rename(to, old, ec);
    if (!ec) fs::rename(temp, to, ec);
    if (!ec) fs::remove_all(old, ec);
    if (!ec) return true;
  }
  fs::remove_all(temp, ec);
  return false;
}

// A store file or folder this user cannot both read and write, or that is not this user's.
std::string storeAccessProblem(const fs::path& dir) {
  std::vector<fs::path> paths{dir / kStoreFolder};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir / kStoreFolder, ec)) paths.push_back(entry.path());
  paths.push_back(dir / "hid-grants.json");
  const uid_t me = getuid();
  for (const auto& path : paths) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    const int need = S_ISDIR(st.st_mode) ? (R_OK | W_OK | X_OK) : (R_OK | W_OK);
    if (st.st_uid != me || access(path.c_str(), need) != 0) {
      return quoted(path) + " belongs to " + userName(st.st_uid) + " with mode " + modeText(st.st_mode) +
             ", so this user (" + userName(me) + ") cannot read and write it. Mend it with: sudo chown -R " +
             userName(me) + ": " + quoted(dir) + " && chmod -R u+rwX " + quoted(dir);
    }
  }
  return {};
}

bool readable(const fs::path& path) { return access(path.c_str(), R_OK) == 0; }

bool storeReadable(const fs::path& store) {
  std::error_code ec;
  if (!fs::exists(store, ec)) return true;
  if (!readable(store)) return false;
  for (const auto& entry : fs::directory_iterator(store, ec)) {
    if (!readable(entry.path())) return false;
  }
  return !ec;
}

// A private folder for this run, with a copy of what it may read from the user's folder.
DataFolderPlan apartPlan(const fs::path& dir, const fs::path& apartParent, std::string_view identifier,
                         std::string problem, bool copyFromUser) {
  DataFolderPlan plan;
  plan.problem = std::move(problem) + " Until that is mended, this run works " +
                 (copyFromUser ? "on a private copy of the stored data" : "in an empty private folder") +
                 " that is dropped when it ends: changes made now are not kept, and the stored profiles, macros "
                 "and settings are left as they are.";
  // In the runtime folder of this user; failing that, a fresh folder in the temporary folder
  // (mkdtemp makes it 0700 and never takes one somebody planted).
  for (const fs::path& parent : {apartParent, fs::temp_directory_path()}) {
    std::string pattern = (parent / (std::string(identifier) + "-apart-XXXXXX")).string();
    if (mkdtemp(pattern.data())) {
      plan.dir = pattern;
      break;
    }
  }
  plan.apart = true;
  if (copyFromUser) {
    if (storeReadable(dir / kStoreFolder) && fs::exists(dir / kStoreFolder)) {
      copyStore(dir / kStoreFolder, plan.dir / kStoreFolder);
    }
    std::error_code ec;
    if (readable(dir / "hid-grants.json")) fs::copy_file(dir / "hid-grants.json", plan.dir / "hid-grants.json", ec);
  }
  return plan;
}

}  // namespace

fs::path homeDir() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir == '/') {
    return found->pw_dir;
  }
  return {};
}

DataFolderPlan prepareDataFolder(const fs::path& dir, const fs::path& apartParent, std::string_view identifier,
                                 std::uint64_t minFreeBytes) {
  const uid_t me = getuid();

  if (dir.empty()) {
    return apartPlan(dir, apartParent, identifier,
                     "this user has no home folder: HOME is unset and the user database names none. Mend it by "
                     "setting HOME (or XDG_DATA_HOME) to a folder of this user.",
                     false);
  }
  if (auto ec = makePrivateFolders(dir)) {
    std::string mend = ec == std::errc::read_only_file_system
                           ? "it lies on a file system mounted read-only; remount it read-write"
                       : ec == std::errc::no_space_on_device ? "the disk is full; free some space"
                                                             : "check the owner and mode of its parent folders";
    return apartPlan(dir, apartParent, identifier,
                     "cannot create the data folder " + quoted(dir) + ": " + ec.message() + "; " + mend + ".",
                     false);
  }

  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return apartPlan(dir, apartParent, identifier, "the data folder " + quoted(dir) + " is not a folder.",
                     false);
  }
  // Somebody else's folder (planted in a shared place, or made by a run under sudo): nothing in it is trusted.
  if (st.st_uid != me) {
    return apartPlan(dir, apartParent, identifier,
                     "the data folder " + quoted(dir) + " belongs to " + userName(st.st_uid) + ", not to " +
                         userName(me) + "; it is not used. If it is yours, mend it with: sudo chown -R " + userName(me) +
                         ": " + quoted(dir) + ".",
                     false);
  }

  struct statvfs vfs {};
  const bool haveVfs = statvfs(dir.c_str(), &vfs) == 0;
  if (haveVfs && (vfs.f_flag & ST_RDONLY)) {
    return apartPlan(dir, apartParent, identifier,
                     "the data folder " + quoted(dir) +
                         " lies on a file system mounted read-only, so no change could be kept. Mend it by "
                         "remounting that file system read-write (mount -o remount,rw <mount point>).",
                     true);
  }
  if (access(dir.c_str(), R_OK | W_OK | X_OK) != 0) {
    return apartPlan(dir, apartParent, identifier,
                     "the data folder " + quoted(dir) + " has mode " + modeText(st.st_mode) +
                         ", so this user cannot write in it. Mend it with: chmod u+rwx " + quoted(dir) + ".",
                     true);
  }
  if (auto problem = storeAccessProblem(dir); !problem.empty()) {
    return apartPlan(dir, apartParent, identifier, problem + ".", true);
  }
  if (haveVfs) {
    const std::uint64_t freeBytes = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
    if (freeBytes < minFreeBytes) {
      return apartPlan(dir, apartParent, identifier,
                       "the disk holding the data folder " + quoted(dir) + " is full (" +
                           std::to_string(freeBytes / 1024) + " KiB free, at least " +
                           std::to_string(minFreeBytes >> 20) +
                           " MiB needed), and the store would be lost if it were opened now. Mend it by freeing "
                           "space on that disk and starting again.",
                       true);
    }
  }

  DataFolderPlan plan;
  plan.dir = dir;
  const fs::path store = dir / kStoreFolder, lastGood = dir / kLastGoodFolder;
  const StoreState state = storeState(store);
  switch (state) {
    case StoreState::Good:
      copyStore(store, lastGood);
      break;
    case StoreState::Empty:
    case StoreState::Damaged: {
      std::error_code ec;
      // A damaged store is kept beside, for the user, rather than left for the engine to delete.
      if (state == StoreState::Damaged) {
        fs::rename(store, dir / (std::string(kStoreFolder) + ".damaged-" + std::to_string(time(nullptr))), ec);
      }
      if (storeState(lastGood) == StoreState::Good) {
        fs::remove_all(store, ec);
        if (copyStore(lastGood, store)) {
          plan.restored = "the local storage in " + quoted(store) +
                          " was found emptied or unreadable; its last good copy from " + quoted(lastGood) +
                          " was put back";
        }
      }
      break;
    }
  }
  return plan;
}

}  // namespace shell
