#pragma once
// The user's data folder, checked before the engine opens its storage. The engine treats a store
// it cannot open or write as damaged and deletes it, and it drops writes it cannot make without a
// word; so a full disk, a folder or store the user cannot write, or a folder that belongs to
// somebody else never reaches it. Such a run works on a private copy that ends with it, says what
// is wrong and how to mend it, and leaves the user's folder as it was.
//
// The folder also keeps a copy of the last store that was found good at a start
// ("localstorage.last-good"); a start that finds the store emptied or unreadable puts it back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

// Below this much free space on the data folder's file system the store is not opened: the
// engine's database writes (journal, checkpoint) need room, and failing them empties the store.
inline constexpr std::uint64_t kMinFreeDataBytes = 8ull << 20;

struct DataFolderPlan {
  std::filesystem::path dir;  // where this run keeps its data
  bool apart = false;         // dir is a private folder that is removed when the run ends
  // What is wrong with the user's folder and how to mend it; empty when the folder is used.
  std::string problem;
  // Set when the last good copy of the store was put back at this start.
  std::string restored;
};

// $HOME, or the home folder of this user in the user database when HOME is unset or empty.
std::filesystem::path homeDir();

// Checks (and creates, mode 0700) the data folder `dir`. When it is fine, it is the plan's dir
// and the last-good copy is refreshed or put back. Otherwise the plan's dir is a new private folder
// under apartParent holding a copy of what may safely be read from the user's folder.
DataFolderPlan prepareDataFolder(const std::filesystem::path& dir, const std::filesystem::path& apartParent,
                                 std::string_view identifier, std::uint64_t minFreeBytes = kMinFreeDataBytes);

// Names inside the data folder.
inline constexpr const char* kStoreFolder = "localstorage";
inline constexpr const char* kLastGoodFolder = "localstorage.last-good";

}  // namespace shell
