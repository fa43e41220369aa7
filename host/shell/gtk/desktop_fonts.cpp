/*
 * Asks fontconfig once per process whether any installed font covers zh-cn, caching the answer for
 * the free function and the runtime's drawsChinese.
 */
#include "desktop_fonts.h"

#include <fontconfig/fontconfig.h>

#include "gtk_runtime.h"

namespace shell::gtk {

bool desktopDrawsChinese() {
  static const bool draws = [] {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn"));
    FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
    // If the pattern or the object set cannot be built, nothing is listed and the answer is false.
    FcFontSet* fonts = pattern && family ? FcFontList(nullptr, pattern, family) : nullptr;
    const bool any = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    if (family) FcObjectSetDestroy(family);
    if (pattern) FcPatternDestroy(pattern);
    return any;
  }();
  return draws;
}

bool GtkRuntime::drawsChinese() const { return desktopDrawsChinese(); }

}  // namespace shell::gtk
