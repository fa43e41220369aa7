#pragma once
// The file service's disk work, kept apart from its page-facing checks.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "../result.h"

namespace shell {

// The largest file read_file answers with: profiles are a few KiB, and the answer crosses to
// the page in one message.
inline constexpr std::uintmax_t kMaxReadFileBytes = 4u << 20;  // 4 MiB

// The whole file, or an error (missing, unreadable, not a regular file, above maxBytes).
Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                std::uintmax_t maxBytes = kMaxReadFileBytes);

// Writes data to a new file beside target, flushes it to disk and renames it over target, so
// that the old content stays whole until the new one is. An existing target keeps its mode.
// On failure the temporary file is removed and target is untouched.
Result<void> replaceFile(const std::filesystem::path& target, std::string_view data);

}  // namespace shell
