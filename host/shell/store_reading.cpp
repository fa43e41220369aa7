/*
 * Judges a local-storage folder by copying each "*.localstorage" database, and its "-wal" file if
 * present, into a scratch folder. Each copy is opened read-only with SQLite. `readDatabase` runs
 * the quick check, then reads ItemTable, turning UTF-16 blobs into UTF-8 text. `readStore` stops
 * at the first database that cannot be copied (Unreadable) or read (Damaged), and clears any items
 * gathered so far. The scratch folder is removed when `readStore` returns. `text` and
 * `keysLostSince` compare the per-file maps of two readings.
 */
#include "store_reading.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <system_error>

namespace shell {

namespace fs = std::filesystem;

namespace {

// The engine's table of one origin's items: key TEXT, value BLOB (the text in UTF-16, in the
// machine's byte order).
constexpr const char* kItemTable = "ItemTable";

// Deleters that let unique_ptr close each database and finalize each statement on every early
// return.
struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The prepare status is not kept. A failure leaves a null statement, and callers then read the
// message with sqlite3_errmsg.
Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  return Statement(statement);
}

std::string columnText(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  // The length comes from sqlite3_column_bytes, so a value with embedded NUL bytes is kept whole.
  // A NULL column gives "".
  return text ? std::string(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(statement, column)))
              : std::string();
}

// The first thing the check found, on one line: the rest (pages never used...) follows from it.
std::string firstFinding(std::string verdict) {
  // Drops a leading "*** in database ..." header line, then keeps the next line only.
  if (verdict.starts_with("*** in database")) verdict.erase(0, verdict.find('\n') + 1);
  return verdict.substr(0, verdict.find('\n'));
}

// The engine's database files: "<origin>.localstorage" (its "-wal" and "-shm" go with it).
bool isStoreDatabase(const fs::path& file) { return file.extension() == ".localstorage"; }

// A folder of this run that is removed with everything in it when the reading ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& parent) {
    std::string pattern = (parent / "store-check-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Checks one database (a copy, with its journal beside it) and reads its items into `items`;
// returns what is wrong with it, "" when nothing is.
std::string readDatabase(const fs::path& copy, std::map<std::string, std::string>& items) {
  sqlite3* opened = nullptr;
  // SQLite may give back a handle even when opening fails; its message is more specific than the
  // generic text for the status code.
  const int status = sqlite3_open_v2(copy.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  Database db(opened);
  if (status != SQLITE_OK) return db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(status);
  auto failed = [&] { return std::string(sqlite3_errmsg(db.get())); };

  auto check = prepare(db.get(), "PRAGMA quick_check");
  if (!check) return failed();
  const int checked = sqlite3_step(check.get());
  if (checked != SQLITE_ROW) return failed();
  // quick_check returns a single row "ok" when it finds nothing; otherwise its findings, one per
  // line.
  if (std::string verdict = columnText(check.get(), 0); verdict != "ok") return firstFinding(verdict);

  auto table = prepare(db.get(), "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
  if (!table) return failed();
  sqlite3_bind_text(table.get(), 1, kItemTable, -1, SQLITE_STATIC);
  if (sqlite3_step(table.get()) != SQLITE_ROW) return failed();
  // A database without ItemTable counts as readable and empty rather than damaged.
  if (sqlite3_column_int(table.get(), 0) == 0) return {};  // a fresh database: nothing stored yet

  auto rows = prepare(db.get(), "SELECT key, value FROM ItemTable");
  // SQLite turns the engine's UTF-16 into UTF-8 for us.
  auto asText = prepare(db.get(), "SELECT ?");
  if (!rows || !asText) return failed();
  int step;
  while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
    std::string value;
    if (sqlite3_column_type(rows.get(), 1) == SQLITE_BLOB) {
      // Reset before each rebind, so the statement runs again for every row. SQLITE_TRANSIENT
      // copies the blob, which stays valid only until the next step of `rows`.
      sqlite3_reset(asText.get());
      // The length is in bytes, which bind_text16 takes, and the text is read in the machine's
      // byte order.
      sqlite3_bind_text16(asText.get(), 1, sqlite3_column_blob(rows.get(), 1), sqlite3_column_bytes(rows.get(), 1),
                          SQLITE_TRANSIENT);
      if (sqlite3_step(asText.get()) != SQLITE_ROW) return failed();
      value = columnText(asText.get(), 0);
    } else {
      value = columnText(rows.get(), 1);
    }
    items[columnText(rows.get(), 0)] = std::move(value);
  }
  // A loop that ends on anything but SQLITE_DONE means a row could not be read, and counts as
  // damage.
  if (step != SQLITE_DONE) return failed();
  return {};
}

}  // namespace

std::optional<std::string> StoreReading::text(std::string_view key) const {
  // The maps are ordered by file name, so "first" means the database whose name sorts first.
  for (const auto& [file, stored] : items) {
    if (auto found = stored.find(std::string(key)); found != stored.end()) return found->second;
  }
  return std::nullopt;
}

// For example, if earlier held "a.localstorage" with keys k1 and k2, and this reading has only k1
// there, the result is {"a.localstorage: k2"}. A whole missing file reports each of its keys.
std::vector<std::string> StoreReading::keysLostSince(const StoreReading& earlier) const {
  std::vector<std::string> lost;
  for (const auto& [file, stored] : earlier.items) {
    auto now = items.find(file);
    for (const auto& [key, value] : stored) {
      if (now == items.end() || !now->second.contains(key)) lost.push_back(file + ": " + key);
    }
  }
  return lost;
}

StoreReading readStore(const fs::path& folder, const fs::path& scratchParent) {
  StoreReading reading;
  // Returns a copy of the reading with its items emptied, so nothing partial leaves with a fault.
  auto unreadable = [&](std::string fault) {
    reading.health = StoreHealth::Unreadable;
    reading.fault = std::move(fault);
    reading.items.clear();
    return reading;
  };
  std::error_code ec;
  // A folder that does not exist yields the default Empty reading; only an error while checking
  // makes it Unreadable.
  if (!fs::exists(folder, ec)) return ec ? unreadable(ec.message()) : reading;
  // A file where the folder belongs: the engine could store nothing there.
  if (!fs::is_directory(folder, ec)) {
    reading.health = StoreHealth::Damaged;
    reading.fault = "a file, not a folder";
    return reading;
  }

  std::vector<fs::path> databases;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (isStoreDatabase(entry.path()) && entry.is_regular_file()) databases.push_back(entry.path());
  }
  // A failure to open or walk the folder leaves `ec` set after the loop.
  if (ec) return unreadable("cannot list " + folder.string() + ": " + ec.message());
  // Sorted so databases are checked, and a fault reported, in name order.
  std::sort(databases.begin(), databases.end());

  ScratchFolder scratch(scratchParent);
  if (scratch.path().empty()) return unreadable("cannot make a folder to check the store in " + scratchParent.string());
  for (const auto& database : databases) {
    const std::string name = database.filename().string();
    const fs::path journal = database.string() + "-wal";
    // Only the "-wal" journal is copied beside the database copy, under the same name with "-wal"
    // appended.
    const bool hasJournal = fs::exists(journal, ec);
    if (ec || !fs::copy_file(database, scratch.path() / name, ec) ||
        (hasJournal && !fs::copy_file(journal, scratch.path() / (name + "-wal"), ec))) {
      return unreadable("cannot copy " + database.string() + ": " + ec.message());
    }
    std::map<std::string, std::string> items;
    if (std::string fault = readDatabase(scratch.path() / name, items); !fault.empty()) {
      reading.health = StoreHealth::Damaged;
      reading.fault = "SQLite: " + name + ": " + fault;
      reading.items.clear();
      return reading;
    }
    // Databases with no items add no entry, so a folder of empty databases ends as Empty, not
    // Good.
    if (!items.empty()) reading.items[name] = std::move(items);
  }
  reading.health = reading.items.empty() ? StoreHealth::Empty : StoreHealth::Good;
  return reading;
}

}  // namespace shell
