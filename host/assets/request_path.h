// From the path of a request to the path and the keys that the lookup tries.
#pragma once

#include <string>
#include <string_view>

namespace assets {

// Decodes percent-escapes ("%2D" -> "-"); a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

// Replaces every byte sequence that is not well-formed UTF-8 by U+FFFD, one replacement per
// maximal ill-formed subpart (the usual practice of browsers and the Unicode standard).
std::string toValidUtf8(std::string_view bytes);

// The request path after one trailing "/" is dropped, escapes are decoded and one leading
// "/" is dropped; the empty path becomes "index.html". "/detail/" -> "detail".
std::string normaliseRequestPath(std::string_view requestPath);

// The table key of a path: "/" followed by its non-empty segments joined by "/".
std::string assetKeyOf(std::string_view path);

}  // namespace assets
