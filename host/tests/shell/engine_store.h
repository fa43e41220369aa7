#pragma once
// Stores as the engine writes them, for the tests: an SQLite database per origin with the
// engine's table of items (values in UTF-16), and the damage a torn write or a bad sector leaves.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace engine_store {

namespace fs = std::filesystem;
using Items = std::map<std::string, std::string>;

inline constexpr int kPageBytes = 4096;  // the engine's page size

class Writer {
 public:
  explicit Writer(const fs::path& database) {
    fs::create_directories(database.parent_path());
    if (sqlite3_open(database.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    run("PRAGMA journal_mode = WAL");
    run("CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)");
  }
  ~Writer() { sqlite3_close(db_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  // Values as the engine keeps them: UTF-16 in the machine's order (ASCII texts here).
  void put(const Items& items) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO ItemTable (key, value) VALUES (?, ?)", -1, &insert, nullptr);
    for (const auto& [key, value] : items) {
      std::u16string wide(value.begin(), value.end());
      sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 2, wide.data(), int(wide.size() * 2), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }

 private:
  sqlite3* db_ = nullptr;
};

// A database as the engine leaves it once it has closed it (its journal folded in).
inline void write(const fs::path& database, const Items& items) {
  fs::remove(database);
  Writer(database).put(items);
}

// A fresh database whose items are still in its journal ("-wal") alone, as while the engine had
// it open: the database file holds only its first page.
inline void writeWithItemsInJournal(const fs::path& database, const Items& items) {
  const fs::path scratch = database.parent_path() / ".writing";
  fs::create_directories(scratch);
  {
    Writer writer(scratch / database.filename());
    writer.run("PRAGMA wal_autocheckpoint = 0");
    writer.put(items);
    // Copied while open: closing would fold the journal in.
    fs::copy_file(scratch / database.filename(), database, fs::copy_options::overwrite_existing);
    fs::copy_file(scratch / (database.filename().string() + "-wal"), database.string() + "-wal",
                  fs::copy_options::overwrite_existing);
  }
  fs::remove_all(scratch);
}

// Overwrites pages first..last (counted from 1; page 1 holds the header) with garbage.
inline void damagePages(const fs::path& database, int first, int last) {
  std::fstream file(database, std::ios::binary | std::ios::in | std::ios::out);
  std::string garbage(kPageBytes, '\0');
  for (int page = first; page <= last; ++page) {
    for (int i = 0; i < kPageBytes; ++i) garbage[i] = char((page * 131 + i * 29) & 0xff);
    file.seekp(std::streamoff(page - 1) * kPageBytes);
    file.write(garbage.data(), kPageBytes);
  }
}

inline int pageCount(const fs::path& database) { return int(fs::file_size(database) / kPageBytes); }

}  // namespace engine_store
