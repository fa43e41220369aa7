#pragma once
// Reads a small JSON file that the program keeps or the user edits (device grants, settings)
// within bounds: a file above maxBytes is not read, and nesting deeper than maxDepth is refused
// before parsing, so a huge or bracket-stuffed file costs neither memory nor time.
// Header-only, so that GTK-free libraries beside the shell can use it.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

struct JsonFileLimits {
  std::uintmax_t maxBytes = 1 << 20;
  int maxDepth = 32;
};

struct JsonFile {
  enum class Status { Missing, Read, Unreadable, TooLarge, TooDeep, NotJson };
  Status status = Status::Missing;
  nlohmann::json doc;  // when status is Read
  std::string fault;   // what is wrong, in words ("" when Read or Missing)
};

// The deepest nesting of brackets outside strings; stops counting past `limit`.
inline int jsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

inline JsonFile readJsonFile(const std::filesystem::path& path, JsonFileLimits limits = {}) {
  JsonFile file;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return file;
    file.status = JsonFile::Status::Unreadable;
    file.fault = "cannot be read: " + std::string(std::strerror(errno));
    return file;
  }
  if (!S_ISREG(st.st_mode)) {
    file.status = JsonFile::Status::Unreadable;
    file.fault = "is not a regular file";
    return file;
  }
  if (std::uintmax_t(st.st_size) > limits.maxBytes) {
    file.status = JsonFile::Status::TooLarge;
    file.fault = "is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limits.maxBytes) +
                 " bytes such a file may have";
    return file;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file.status = JsonFile::Status::Unreadable;
    file.fault = "cannot be read: " + std::string(std::strerror(errno));
    return file;
  }
  std::string text;
  // Read at most one byte past the cap: the file may have grown since stat.
  text.resize(std::size_t(limits.maxBytes) + 1);
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  if (in.bad()) {
    file.status = JsonFile::Status::Unreadable;
    file.fault = "cannot be read: " + std::string(std::strerror(errno));
    return file;
  }
  if (text.size() > limits.maxBytes) {
    file.status = JsonFile::Status::TooLarge;
    file.fault = "is more than the " + std::to_string(limits.maxBytes) + " bytes such a file may have";
    return file;
  }
  if (jsonNestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    file.status = JsonFile::Status::TooDeep;
    file.fault = "nests brackets deeper than " + std::to_string(limits.maxDepth) + " levels";
    return file;
  }
  file.doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (file.doc.is_discarded()) {
    file.status = JsonFile::Status::NotJson;
    file.fault = text.empty() ? "is empty" : "is not valid JSON";
    return file;
  }
  file.status = JsonFile::Status::Read;
  return file;
}

// Moves a file the program cannot use out of the way (so it is never overwritten) to
// "<name>.set-aside-<n>" beside it; returns the new path, or empty when it could not be moved.
inline std::filesystem::path setFileAside(const std::filesystem::path& path) {
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path.string() + ".set-aside-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(path, aside, ec);
    return ec ? std::filesystem::path() : aside;
  }
  return {};
}

}  // namespace shell
