#pragma once
// The user's data folder, checked before the engine opens its storage. The engine treats a store
// it cannot open or write as damaged and deletes it, and it drops writes it cannot make without a
// word; so a full disk, a folder or store the user cannot write, or a folder that belongs to
// somebody else never reaches it. Such a run works on a private copy that ends with it, says what
// is wrong and how to mend it, and leaves the user's folder as it was.
//
// The folder also keeps the last three distinct stores that SQLite found good at a start, newest
// first ("localstorage.last-good", ".1", ".2"). A start that finds the store damaged, emptied, or
// without items that the newest good copy holds, keeps it aside and puts that copy back. The page
// removes no item it has stored (what the user deletes is stored as an emptied value), so a store
// that lacks one has lost it; a store whose values the user emptied on purpose still holds its
// items and becomes the newest good copy, with the older two kept behind it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "user_language.h"

namespace shell {

// Below this much free space on the data folder's file system the store is not opened: the
// engine's database writes (journal, checkpoint) need room, and failing them empties the store.
inline constexpr std::uint64_t kMinFreeDataBytes = 8ull << 20;

struct DataFolderPlan {
  std::filesystem::path dir;  // where this run keeps its data
  bool apart = false;         // dir is a private folder that is removed when the run ends
  // What is wrong with the user's folder and how to mend it; empty when the folder is used.
  UserText problem;
  // What was done at this start with a store found damaged or emptied; empty when nothing.
  UserText restored;
  // The page's language as the store (or its last good copy) keeps it, when it could be read.
  std::optional<std::string> pageLanguage;
};

// A dialog for the user.
struct DataFolderNotice {
  UserText title;
  UserText text;
};

// The dialog of this start: the problem, else what was done with the store; none when neither.
std::optional<DataFolderNotice> dataFolderNotice(const DataFolderPlan& plan);

// The label of the notice's one button.
extern const UserText kNoticeButton;

// $HOME, or the home folder of this user in the user database when HOME is unset or empty.
std::filesystem::path homeDir();

// Checks (and creates, mode 0700) the data folder `dir`. When it is fine, it is the plan's dir
// and the store is kept as the newest good copy (when that leaves minFreeBytes free) or a good
// copy is put back. Otherwise the plan's dir is a new private folder under apartParent holding a
// copy of what may safely be read from the user's folder. The stores are read from copies in a
// scratch folder under apartParent.
DataFolderPlan prepareDataFolder(const std::filesystem::path& dir, const std::filesystem::path& apartParent,
                                 std::string_view identifier, std::uint64_t minFreeBytes = kMinFreeDataBytes);

// Names inside the data folder.
inline constexpr const char* kStoreFolder = "localstorage";
inline constexpr const char* kLastGoodFolder = "localstorage.last-good";
// How many distinct good copies are kept: the last good one and older ones named ".1", ".2"...
inline constexpr int kGoodCopies = 3;
// The folder of the good copy `age` starts back (0 the newest, kLastGoodFolder).
std::string goodCopyFolder(int age);

}  // namespace shell
