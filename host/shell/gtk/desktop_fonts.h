#pragma once
// Whether the desktop's own fonts can draw a language. The page brings its own glyphs, but the
// host's dialogs are drawn by GTK with the desktop's fonts, and a fresh install often has no
// Chinese one: Chinese texts there would show as empty boxes.

namespace shell::gtk {

// Some installed font covers Chinese (fontconfig's "zh-cn" language). Asked once per process.
bool desktopDrawsChinese();

}  // namespace shell::gtk
