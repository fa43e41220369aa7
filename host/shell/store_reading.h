#pragma once
// What a folder of the engine's local storage holds, read with SQLite itself: the engine keeps
// one SQLite database per origin ("<origin>.localstorage" with its "-wal" journal), whose
// 16-byte header says nothing of its pages. The engine deletes a database it finds damaged and
// starts an empty one, so a store is judged before the engine opens it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class StoreHealth {
  Empty,       // no database, or databases without a single item
  Good,        // every database passes SQLite's check, and some item is stored
  Damaged,     // a database that is not one, fails the check, or whose items cannot be read; or a
               // file in place of the folder
  Unreadable,  // the folder or a file of it could not be read or copied: nothing is known
};

struct StoreReading {
  StoreHealth health = StoreHealth::Empty;
  // What was wrong, for the user and the log (Damaged, Unreadable).
  std::string fault;
  // Database file name -> key -> value, as the engine stores them.
  std::map<std::string, std::map<std::string, std::string>> items;

  // The value of key as text, from the first database that holds it.
  std::optional<std::string> text(std::string_view key) const;
  // The keys that `earlier` holds and this reading lacks ("file: key").
  std::vector<std::string> keysLostSince(const StoreReading& earlier) const;
};

// Reads every database of the folder from a copy in a fresh folder under scratchParent (opened
// read-only, so nothing is ever written beside the user's files), runs SQLite's quick check and
// reads the engine's table of items. A missing folder is Empty.
StoreReading readStore(const std::filesystem::path& folder, const std::filesystem::path& scratchParent);

}  // namespace shell
