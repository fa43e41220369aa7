/*
 * Keeps each application's last page language in the shell's state store. Codes are classified by
 * the tray's Quit-label table.
 */
#include "page_language.h"

#include <atomic>

#include "tray_labels.h"

namespace app {

namespace {

struct PageLanguage {
  // It is atomic so any thread may read or write it, and it starts as Chinese.
  std::atomic<shell::UserLanguage> language{shell::UserLanguage::Chinese};
};

PageLanguage& pageLanguageState(shell::AppHandle& app) {
  return app.state().obtain<PageLanguage>();
}

}  // namespace

shell::UserLanguage hostLanguageFor(std::string_view languageCode) {
  // The table's two Chinese texts: simplified (also every unknown code) and traditional.
  const std::string_view quit = quitLabelFor(languageCode);
  return quit == kDefaultQuitLabel || quit == "離開" ? shell::UserLanguage::Chinese : shell::UserLanguage::English;
}

void rememberPageLanguage(shell::AppHandle& app, std::string_view languageCode) {
  // Only the classified language is stored, not the code, so an unknown code stores Chinese.
  pageLanguageState(app).language = hostLanguageFor(languageCode);
}

shell::UserLanguage pageLanguage(shell::AppHandle& app) { return pageLanguageState(app).language; }

}  // namespace app
