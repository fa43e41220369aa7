/*
 * Decides where a save dialog opens, adds the chosen filter's extension to a picked save path that
 * lacks one, and builds the filters of the chooser that a page's file input opens. The three
 * functions share no state and can be called in any order. saveDialogStart is used before the
 * dialog shows. withFilterExtension is used after the user picks a file, with the filter that was
 * active. fileInputFilters maps the MIME types a page accepts onto the filters the application
 * named.
 */
#include "file_dialog.h"

#include <algorithm>
#include <cctype>

namespace shell {

namespace {

// Relative paths never count as folders, so a bare or relative name falls back instead of
// resolving against the working directory; the error_code overload yields false on unreadable
// paths rather than throwing.
bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return path.is_absolute() && std::filesystem::is_directory(path, ec);
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  // Compares from the end, byte by byte, lowercasing both sides, so "DATA.JSON" ends with ".json";
  // a suffix longer than the text is rejected before any comparison.
  return text.size() >= suffix.size() &&
         std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

SaveDialogStart saveDialogStart(const std::optional<std::filesystem::path>& defaultPath,
                                const std::filesystem::path& documentsFolder,
                                const std::filesystem::path& homeFolder) {
  const std::filesystem::path fallback = isFolder(documentsFolder) ? documentsFolder : homeFolder;
  // With no usable suggestion, the dialog opens in documents (or home) with an empty name.
  if (!defaultPath || defaultPath->empty()) return {fallback, ""};
  if (isFolder(*defaultPath)) return {*defaultPath, ""};
  std::string name = defaultPath->filename().string();
  // A relative "out/data.json" has a parent that is not absolute, so it falls through and opens in
  // the fallback folder with the name "data.json".
  if (defaultPath->has_parent_path() && isFolder(defaultPath->parent_path())) {
    return {defaultPath->parent_path(), name};
  }
  return {fallback, name};
}

std::filesystem::path withFilterExtension(const std::filesystem::path& picked, const FileFilter& filter) {
  if (filter.extensions.empty() || !picked.has_filename()) return picked;
  const std::string name = picked.filename().string();
  for (const auto& extension : filter.extensions) {
    // A "*" or empty extension anywhere in the list means the filter takes every file, so nothing
    // is added; this check runs in list order, before or after matching.
    if (extension == "*" || extension.empty()) return picked;
    if (endsWithNoCase(name, "." + extension)) return picked;
  }
  std::filesystem::path fixed = picked;
  // "mine" with extensions {"json", "txt"} becomes "mine.json"; "mine.TXT" would have matched
  // above and been kept.
  fixed.replace_filename(name + "." + filter.extensions.front());
  return fixed;
}

std::vector<FileFilter> fileInputFilters(const std::vector<std::string>& acceptedMimeTypes,
                                         const std::vector<FileInputType>& namedTypes) {
  std::vector<FileFilter> filters;
  std::vector<std::string> seen;
  for (const auto& mimeType : acceptedMimeTypes) {
    auto named = std::find_if(namedTypes.begin(), namedTypes.end(), [&](const FileInputType& t) { return t.mimeType == mimeType; });
    // Accepted types with no named filter are skipped, and a type listed twice adds its filter
    // once.
    if (named == namedTypes.end() || std::find(seen.begin(), seen.end(), mimeType) != seen.end()) continue;
    seen.push_back(mimeType);
    filters.push_back(named->filter);
  }
  // The every-file filter is appended only when at least one named filter matched.
  if (!filters.empty()) filters.push_back(kEveryFileFilter);
  return filters;
}

}  // namespace shell
