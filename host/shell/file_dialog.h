#pragma once
// The native open and save dialogs, as the dialog service asks the backend for them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct FileFilter {
  std::string name;                     // "JSON 文件"
  std::vector<std::string> extensions;  // without the dot: "json"
};

struct FileDialogRequest {
  enum class Kind { Open, Save } kind = Kind::Open;
  std::string title;
  std::optional<std::filesystem::path> defaultPath;  // a folder, a file name, or both
  std::vector<FileFilter> filters;
  bool multiple = false;   // Open only
  bool directory = false;  // Open only: pick folders
};

// The picked paths (one for Save), or nullopt when the user cancelled.
using FileDialogDone = std::function<void(std::optional<std::vector<std::filesystem::path>>)>;

// A type a page's file input may accept (a MIME type of its accept attribute) and the filter
// its chooser offers for it: "application/json" with {"JSON 文件", {"json"}}.
struct FileInputType {
  std::string mimeType;
  FileFilter filter;
};

}  // namespace shell

namespace shell {

// Where a save dialog opens. defaultPath may name a folder, a file in an existing folder, or a
// bare file name; whatever names no existing absolute folder opens in the user's documents
// folder (home when there is none) with the suggested name.
struct SaveDialogStart {
  std::filesystem::path folder;
  std::string name;  // empty: no suggestion
};
SaveDialogStart saveDialogStart(const std::optional<std::filesystem::path>& defaultPath,
                                const std::filesystem::path& documentsFolder,
                                const std::filesystem::path& homeFolder);

// A name typed without the extension of the chosen filter gets its first one ("mine" with the
// JSON filter becomes "mine.json"). Names that end in one of the filter's extensions (any
// letter case), and filters that take every file, leave the path as it is.
std::filesystem::path withFilterExtension(const std::filesystem::path& picked, const FileFilter& filter);

// The filter for every file, named so that it reads the same in every language.
inline const FileFilter kEveryFileFilter{"*.*", {"*"}};

// The filters of the chooser a page's file input opens: the named filter of each type it
// accepts, in the page's order and once each, then every file. None when it accepts no type
// the application named (the chooser then shows every file).
std::vector<FileFilter> fileInputFilters(const std::vector<std::string>& acceptedMimeTypes,
                                         const std::vector<FileInputType>& namedTypes);

}  // namespace shell
