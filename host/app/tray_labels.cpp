#include "tray_labels.h"

#include <utility>

namespace app {
namespace {

// The codes the UI sends: two letters, language_REGION, and the two Chinese script codes.
// "uk-UA" really is written with a hyphen, and "no" has no "no_NO" beside it.
constexpr std::pair<std::string_view, std::string_view> kQuitLabels[] = {
    {"en", "Quit"},        {"en_US", "Quit"},
    {"fr", "Quitter"},     {"fr_FR", "Quitter"},   {"fr_CA", "Quitter"}, {"fr_BE", "Quitter"},
    {"ja", "終了"},        {"ja_JP", "終了"},
    {"ko", "종료"},        {"ko_KR", "종료"},
    {"pl", "Zakończ"},     {"pl_PL", "Zakończ"},
    {"ru", "Выйти"},       {"ru_RU", "Выйти"},
    {"it", "Esci"},        {"it_IT", "Esci"},
    {"pt", "Sair"},        {"pt_PT", "Sair"},      {"pt_BR", "Sair"},
    {"es", "Salir"},       {"es_ES", "Salir"},     {"es_MX", "Salir"},
    {"de", "Beenden"},     {"de_DE", "Beenden"},
    {"zh", "退出"},        {"zh_CN", "退出"},      {"zh-Hans", "退出"},
    {"zh_TW", "離開"},     {"zh_HK", "離開"},      {"zh-Hant", "離開"},
    {"nl", "Afsluiten"},   {"nl_NL", "Afsluiten"},
    {"sv", "Avsluta"},     {"sv_SE", "Avsluta"},
    {"da", "Afslut"},      {"da_DK", "Afslut"},
    {"fi", "Lopeta"},      {"fi_FI", "Lopeta"},
    {"no", "Avslutt"},     {"nb_NO", "Avslutt"},   {"nn_NO", "Avslutt"},
    {"cs", "Ukončit"},     {"cs_CZ", "Ukončit"},
    {"el", "Έξοδος"},      {"el_GR", "Έξοδος"},
    {"uk", "Вийти"},       {"uk-UA", "Вийти"},
    {"tr", "Çıkış"},       {"tr_TR", "Çıkış"},
    {"ar", "الخروج"},      {"ar_SA", "الخروج"},
};

}  // namespace

std::string_view quitLabelFor(std::string_view languageCode) {
  for (const auto& [code, label] : kQuitLabels) {
    if (code == languageCode) return label;
  }
  return kDefaultQuitLabel;
}

}  // namespace app
