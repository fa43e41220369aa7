#include "data_folder.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <system_error>
#include <utility>
#include <vector>

#include "store_reading.h"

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

// Copies the store's files (not the -shm index, which the database rebuilds) into `to`, a folder
// that must not exist yet.
bool copyStoreFiles(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (mkdir(to.c_str(), 0700) != 0) return false;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.ends_with("-shm")) continue;
    if (!fs::copy_file(entry.path(), to / name, ec)) break;
  }
  if (!ec) return true;
  fs::remove_all(to, ec);
  return false;
}

// Copies the store into a fresh `to`, through a sibling folder that replaces `to` only once it is
// complete.
bool copyStore(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::path temp = to.string() + ".tmp";
  fs::remove_all(temp, ec);
  if (!copyStoreFiles(from, temp)) return false;
  const fs::path old = to.string() + ".old";
  fs::remove_all(old, ec);
  ec.clear();
  if (fs::exists(to)) fs::rename(to, old, ec);
  if (!ec) fs::rename(temp, to, ec);
  if (!ec) fs::remove_all(old, ec);
  if (!ec) return true;
  fs::remove_all(temp, ec);
  return false;
}

// A store file or folder this user cannot both read and write, or that is not this user's.
UserText storeAccessProblem(const fs::path& dir) {
  std::vector<fs::path> paths{dir / kStoreFolder};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir / kStoreFolder, ec)) paths.push_back(entry.path());
  paths.push_back(dir / "hid-grants.json");
  const uid_t me = getuid();
  for (const auto& path : paths) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    // A store moved to another disk and linked back, with that disk not mounted.
    if (struct stat target {}; S_ISLNK(st.st_mode) && stat(path.c_str(), &target) != 0 && errno == ENOENT) {
      const fs::path place = fs::read_symlink(path, ec);
      return {quoted(path) + " 是指向 " + quoted(place) +
                  " 的链接，而该位置不存在（它所在的磁盘未挂载？）。请让该位置重新可用（挂载其磁盘），或删除此链接。",
              quoted(path) + " is a link to " + quoted(place) +
                  ", which does not exist (is the disk holding it not mounted?). Mend it by making that place "
                  "available again (mounting its disk), or by removing the link."};
    }
    const int need = S_ISDIR(st.st_mode) ? (R_OK | W_OK | X_OK) : (R_OK | W_OK);
    if (st.st_uid != me || access(path.c_str(), need) != 0) {
      const std::string mend = "sudo chown -R " + userName(me) + ": " + quoted(dir) + " && chmod -R u+rwX " + quoted(dir);
      return {quoted(path) + " 属于 " + userName(st.st_uid) + "，权限为 " + modeText(st.st_mode) + "，此用户（" +
                  userName(me) + "）无法读写它。请用以下命令修复：" + mend + "。",
              quoted(path) + " belongs to " + userName(st.st_uid) + " with mode " + modeText(st.st_mode) +
                  ", so this user (" + userName(me) + ") cannot read and write it. Mend it with: " + mend + "."};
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

// The page's language from the first of these stores that holds it and may be read.
std::optional<std::string> pageLanguageIn(std::initializer_list<fs::path> stores, const fs::path& scratchParent) {
  for (const auto& store : stores) {
    if (!storeReadable(store)) continue;
    if (auto language = readStore(store, scratchParent).text(kPageLanguageKey)) return language;
  }
  return std::nullopt;
}

// A private folder for this run, with a copy of what it may read from the user's folder.
DataFolderPlan apartPlan(const fs::path& dir, const fs::path& apartParent, std::string_view identifier,
                         UserText problem, bool copyFromUser) {
  DataFolderPlan plan;
  plan.problem = {problem.chinese + "在修复之前，本次运行使用" +
                      (copyFromUser ? "已存储数据的私有副本" : "一个空的私有文件夹") +
                      "，它在程序结束时被丢弃：现在所做的更改不会保存，已存储的配置文件、宏和设置保持原样。",
                  problem.english + " Until that is mended, this run works " +
                      (copyFromUser ? "on a private copy of the stored data" : "in an empty private folder") +
                      " that is dropped when it ends: changes made now are not kept, and the stored profiles, "
                      "macros and settings are left as they are."};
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
  if (copyFromUser && !plan.dir.empty()) {
    if (storeReadable(dir / kStoreFolder) && fs::exists(dir / kStoreFolder)) {
      copyStore(dir / kStoreFolder, plan.dir / kStoreFolder);
    }
    std::error_code ec;
    if (readable(dir / "hid-grants.json")) fs::copy_file(dir / "hid-grants.json", plan.dir / "hid-grants.json", ec);
    // Read through copies in the private folder (the user's may be full or read-only).
    plan.pageLanguage = pageLanguageIn({dir / kStoreFolder, dir / kLastGoodFolder}, plan.dir);
  }
  return plan;
}

// Moves the store aside as "localstorage.<label>-<time>" (with a number after it when that is
// taken); returns where it went, nothing when it could not be moved.
std::optional<fs::path> setAside(const fs::path& dir, std::string_view label) {
  const std::string stem = std::string(kStoreFolder) + "." + std::string(label) + "-" + std::to_string(time(nullptr));
  for (int n = 1; n < 100; ++n) {
    const fs::path aside = dir / (n == 1 ? stem : stem + "-" + std::to_string(n));
    std::error_code ec;
    if (fs::exists(aside, ec) || ec) continue;
    fs::rename(dir / kStoreFolder, aside, ec);
    if (!ec) return aside;
    if (ec != std::errc::directory_not_empty && ec != std::errc::file_exists) return std::nullopt;
  }
  return std::nullopt;
}

std::uint64_t storeBytes(const fs::path& store) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(store, ec)) {
    if (entry.is_regular_file(ec)) bytes += entry.file_size(ec);
  }
  return bytes;
}

// Keeps the store as the newest good copy: the older copies move one place back and the oldest
// is dropped. The new copy is complete before anything moves, so a failure keeps the old ones.
// No copy is made that would leave the engine less than minFreeBytes (the older copies stay):
// the engine drops the writes it has no room for.
void keepAsNewestGood(const fs::path& dir, std::uint64_t minFreeBytes) {
  struct statvfs vfs {};
  if (statvfs(dir.c_str(), &vfs) == 0 &&
      std::uint64_t(vfs.f_bavail) * vfs.f_frsize < minFreeBytes + storeBytes(dir / kStoreFolder)) {
    return;
  }
  std::error_code ec;
  const fs::path fresh = dir / (std::string(kLastGoodFolder) + ".new");
  fs::remove_all(fresh, ec);
  if (!copyStoreFiles(dir / kStoreFolder, fresh)) return;
  fs::remove_all(dir / goodCopyFolder(kGoodCopies - 1), ec);
  for (int age = kGoodCopies - 1; age > 0; --age) {
    if (fs::exists(dir / goodCopyFolder(age - 1))) fs::rename(dir / goodCopyFolder(age - 1), dir / goodCopyFolder(age), ec);
  }
  fs::rename(fresh, dir / kLastGoodFolder, ec);
}

// What the user is told of a damaged store, kept aside, and the good copy put back (if any).
UserText damagedText(const fs::path& store, const StoreReading& found, const fs::path& aside,
                     const std::optional<fs::path>& putBack) {
  const std::string what = quoted(store) + " 中的本地存储已损坏（" + found.fault + "）";
  const std::string whatEnglish = "the local storage in " + quoted(store) + " was found damaged (" + found.fault + ")";
  if (!putBack) {
    return {what + "，且没有可放回的完好副本；损坏的存储保存在 " + quoted(aside) + "，本次运行从空的本地存储开始。",
            whatEnglish + " and has no good copy to put back; the damaged store is kept in " + quoted(aside) +
                ", and this run starts with empty local storage."};
  }
  return {what + "；已放回它在 " + quoted(*putBack) + " 中最近一份完好的副本，损坏的存储保存在 " + quoted(aside) +
              "。该副本之后保存的更改不在其中。",
          whatEnglish + "; its last good copy from " + quoted(*putBack) + " was put back, and the damaged store is kept in " +
              quoted(aside) + ". Changes stored since that copy was made are not in it."};
}

// What the user is told of an emptied store (kept aside when anything was in it) and the good
// copy put back.
UserText emptiedText(const fs::path& store, const fs::path& putBack, const std::optional<fs::path>& aside) {
  return {quoted(store) + " 中的本地存储已被清空或无法读取；已放回它在 " + quoted(putBack) + " 中最近一份完好的副本" +
              (aside ? "，发现时的存储保存在 " + quoted(*aside) : std::string()) + "。该副本之后保存的更改不在其中。",
          "the local storage in " + quoted(store) + " was found emptied or unreadable; its last good copy from " +
              quoted(putBack) + " was put back" +
              (aside ? ", and the store as it was found is kept in " + quoted(*aside) : std::string()) +
              ". Changes stored since that copy was made are not in it."};
}

// Judges the store with SQLite before the engine opens it (the engine deletes a database it finds
// damaged), and keeps it as the newest good copy or puts the newest good copy back.
void judgeStore(const fs::path& dir, const fs::path& scratchParent, std::uint64_t minFreeBytes, DataFolderPlan& plan) {
  const fs::path store = dir / kStoreFolder;
  const StoreReading found = readStore(store, scratchParent);
  // Nothing is known of a store that could not be read: it is left alone, and so are its copies.
  if (found.health == StoreHealth::Unreadable) return;

  std::optional<StoreReading> lastGood;
  std::optional<std::pair<fs::path, StoreReading>> newestGood;
  for (int age = 0; age < kGoodCopies && !newestGood; ++age) {
    StoreReading copy = readStore(dir / goodCopyFolder(age), scratchParent);
    if (age == 0) lastGood = copy;
    if (copy.health == StoreHealth::Good) newestGood.emplace(dir / goodCopyFolder(age), std::move(copy));
  }
  plan.pageLanguage = found.text(kPageLanguageKey);
  if (!plan.pageLanguage && newestGood) plan.pageLanguage = newestGood->second.text(kPageLanguageKey);

  if (found.health == StoreHealth::Damaged) {
    // Kept for the user, rather than left for the engine to delete.
    auto aside = setAside(dir, "damaged");
    if (!aside) return;
    std::optional<fs::path> putBack;
    if (newestGood && copyStore(newestGood->first, store)) putBack = newestGood->first;
    plan.restored = damagedText(store, found, *aside, putBack);
    return;
  }
  if (newestGood && !found.keysLostSince(newestGood->second).empty()) {
    // What was stored after the loss is kept; an empty store holds nothing worth keeping.
    std::optional<fs::path> aside;
    if (found.health == StoreHealth::Good && !(aside = setAside(dir, "incomplete"))) return;
    if (copyStore(newestGood->first, store)) plan.restored = emptiedText(store, newestGood->first, aside);
    return;
  }
  if (found.health == StoreHealth::Good && (!lastGood || lastGood->items != found.items)) keepAsNewestGood(dir, minFreeBytes);
}

}  // namespace

const UserText kNoticeButton{"确定", "OK"};

std::string goodCopyFolder(int age) {
  return age == 0 ? std::string(kLastGoodFolder) : std::string(kLastGoodFolder) + "." + std::to_string(age);
}

std::optional<DataFolderNotice> dataFolderNotice(const DataFolderPlan& plan) {
  auto sentence = [](UserText text) {
    text.english[0] = char(std::toupper(static_cast<unsigned char>(text.english[0])));
    return text;
  };
  if (!plan.problem.empty()) return DataFolderNotice{{"您的更改无法保存", "Your changes cannot be saved"}, sentence(plan.problem)};
  if (!plan.restored.empty()) {
    return DataFolderNotice{{"您保存的数据出了问题", "A problem with your stored data"}, sentence(plan.restored)};
  }
  return std::nullopt;
}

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
                     {"此用户没有主文件夹：HOME 未设置，用户数据库中也没有。请将 HOME（或 XDG_DATA_HOME）设为此用户的一个文件夹。",
                      "this user has no home folder: HOME is unset and the user database names none. Mend it by "
                      "setting HOME (or XDG_DATA_HOME) to a folder of this user."},
                     false);
  }
  if (auto ec = makePrivateFolders(dir)) {
    const bool readOnly = ec == std::errc::read_only_file_system, full = ec == std::errc::no_space_on_device;
    const UserText mend = readOnly ? UserText{"它位于只读挂载的文件系统上，请以读写方式重新挂载",
                                              "it lies on a file system mounted read-only; remount it read-write"}
                          : full ? UserText{"磁盘已满，请释放一些空间", "the disk is full; free some space"}
                                 : UserText{"请检查其上级文件夹的所有者和权限", "check the owner and mode of its parent folders"};
    return apartPlan(dir, apartParent, identifier,
                     {"无法创建数据文件夹 " + quoted(dir) + "：" + ec.message() + "；" + mend.chinese + "。",
                      "cannot create the data folder " + quoted(dir) + ": " + ec.message() + "; " + mend.english + "."},
                     false);
  }

  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return apartPlan(dir, apartParent, identifier,
                     {"数据文件夹 " + quoted(dir) + " 不是文件夹。", "the data folder " + quoted(dir) + " is not a folder."},
                     false);
  }
  // Somebody else's folder (planted in a shared place, or made by a run under sudo): nothing in it is trusted.
  if (st.st_uid != me) {
    const std::string mend = "sudo chown -R " + userName(me) + ": " + quoted(dir);
    return apartPlan(dir, apartParent, identifier,
                     {"数据文件夹 " + quoted(dir) + " 属于 " + userName(st.st_uid) + "，而不属于 " + userName(me) +
                          "，因此不会被使用。如果它是您的，请用以下命令修复：" + mend + "。",
                      "the data folder " + quoted(dir) + " belongs to " + userName(st.st_uid) + ", not to " +
                          userName(me) + "; it is not used. If it is yours, mend it with: " + mend + "."},
                     false);
  }

  struct statvfs vfs {};
  const bool haveVfs = statvfs(dir.c_str(), &vfs) == 0;
  if (haveVfs && (vfs.f_flag & ST_RDONLY)) {
    return apartPlan(dir, apartParent, identifier,
                     {"数据文件夹 " + quoted(dir) +
                          " 位于只读挂载的文件系统上，任何更改都无法保存。请以读写方式重新挂载该文件系统（mount -o remount,rw "
                          "<挂载点>）。",
                      "the data folder " + quoted(dir) +
                          " lies on a file system mounted read-only, so no change could be kept. Mend it by "
                          "remounting that file system read-write (mount -o remount,rw <mount point>)."},
                     true);
  }
  if (access(dir.c_str(), R_OK | W_OK | X_OK) != 0) {
    const std::string mend = "chmod u+rwx " + quoted(dir);
    return apartPlan(dir, apartParent, identifier,
                     {"数据文件夹 " + quoted(dir) + " 的权限为 " + modeText(st.st_mode) + "，此用户无法在其中写入。请用以下命令修复：" +
                          mend + "。",
                      "the data folder " + quoted(dir) + " has mode " + modeText(st.st_mode) +
                          ", so this user cannot write in it. Mend it with: " + mend + "."},
                     true);
  }
  if (auto problem = storeAccessProblem(dir); !problem.empty()) {
    return apartPlan(dir, apartParent, identifier, problem, true);
  }
  if (haveVfs) {
    const std::uint64_t freeBytes = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
    if (freeBytes < minFreeBytes) {
      const std::string freeKiB = std::to_string(freeBytes / 1024), neededMiB = std::to_string(minFreeBytes >> 20);
      return apartPlan(dir, apartParent, identifier,
                       {"存放数据文件夹 " + quoted(dir) + " 的磁盘已满（剩余 " + freeKiB + " KiB，至少需要 " + neededMiB +
                            " MiB），此时打开存储会使其丢失。请释放该磁盘上的空间后重新启动。",
                        "the disk holding the data folder " + quoted(dir) + " is full (" + freeKiB + " KiB free, at least " +
                            neededMiB +
                            " MiB needed), and the store would be lost if it were opened now. Mend it by freeing "
                            "space on that disk and starting again."},
                       true);
    }
  }

  DataFolderPlan plan;
  plan.dir = dir;
  judgeStore(dir, apartParent, minFreeBytes, plan);
  return plan;
}

}  // namespace shell
