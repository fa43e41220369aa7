/*
 * Builds menu items and menus only from input that passes its checks, and returns an Error naming
 * the first failed check otherwise. makeMenuItem validates the id and text of one item, then
 * makeMenu refuses a list in which two items share an id.
 */
#include "menu.h"

#include <cstdint>
#include <set>
#include <string_view>

namespace shell {
namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) and no NUL:
// GTK labels and D-Bus strings accept nothing else.
bool isCleanUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0) return false;
    if (c < 0x80) { ++i; continue; }
    std::size_t len;
    std::uint32_t cp;
    // The lead byte's high bits give the sequence length and keep its payload bits, so 0xC3 gives
    // len 2 and cp 3. A stray continuation byte (0x80 to 0xBF) or a lead from 0xF8 upward matches
    // no branch and is refused.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    // A sequence cut off by the end of the text is refused rather than read past the end.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits; for C3 A9, cp becomes (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // This table is indexed by length and holds the smallest code point that needs that many
    // bytes, which refuses overlong forms. For example, C0 80 decodes to 0, which is below 0x80.
    const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

Result<MenuItem> makeMenuItem(std::string id, std::string text, bool enabled) {
  if (id.empty()) return makeError("menu item id is empty");
  if (!isCleanUtf8(id)) return makeError("menu item id is not valid UTF-8 text");
  if (!isCleanUtf8(text)) return makeError("menu item text is not valid UTF-8 text");
  return MenuItem{std::move(id), std::move(text), enabled};
}

Result<Menu> makeMenu(std::vector<MenuItem> items) {
  // The views point into the ids in items, which stay in place until the vector is moved after the
  // loop.
  std::set<std::string_view> seen;
  for (const auto& item : items) {
    // Only the first duplicate found is reported.
    if (!seen.insert(item.id).second) return makeError("duplicate menu item id: " + item.id);
  }
  return Menu{std::move(items)};
}

}  // namespace shell
