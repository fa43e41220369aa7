/*
 * Checks app::quitLabelFor against a table of locale codes. Each listed code, bare or with a
 * region, must give its own quit text. Codes that differ from a listed one in letter case,
 * separator, padding, length or an embedded NUL must get the fallback text, which is the same one
 * "zh" gets. The 10000-letter code shows that a very long input also falls back.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/tray_labels.h"

namespace {

// One table row: the code passed in and the exact UTF-8 text expected back, compared byte for byte
// as std::string.
struct LabelCase {
  std::string code;
  std::string label;
};

class QuitLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(QuitLabelTest, GivesTheQuitTextOfTheCode) {
  // The code is printed inside quotes so that a failing row with spaces, a NUL or an empty code
  // can still be read.
  EXPECT_EQ(app::quitLabelFor(GetParam().code), GetParam().label) << "code \"" << GetParam().code << "\"";
}

// Every listed code, then codes that look close but are not listed.
INSTANTIATE_TEST_SUITE_P(
    Table, QuitLabelTest,
    testing::Values(
        LabelCase{"en", "Quit"}, LabelCase{"en_US", "Quit"},
        LabelCase{"fr", "Quitter"}, LabelCase{"fr_FR", "Quitter"}, LabelCase{"fr_CA", "Quitter"},
        LabelCase{"fr_BE", "Quitter"},
        LabelCase{"ja", "終了"}, LabelCase{"ja_JP", "終了"},
        LabelCase{"ko", "종료"}, LabelCase{"ko_KR", "종료"},
        LabelCase{"pl", "Zakończ"}, LabelCase{"pl_PL", "Zakończ"},
        LabelCase{"ru", "Выйти"}, LabelCase{"ru_RU", "Выйти"},
        LabelCase{"it", "Esci"}, LabelCase{"it_IT", "Esci"},
        LabelCase{"pt", "Sair"}, LabelCase{"pt_PT", "Sair"}, LabelCase{"pt_BR", "Sair"},
        LabelCase{"es", "Salir"}, LabelCase{"es_ES", "Salir"}, LabelCase{"es_MX", "Salir"},
        LabelCase{"de", "Beenden"}, LabelCase{"de_DE", "Beenden"},
        LabelCase{"zh", "退出"}, LabelCase{"zh_CN", "退出"}, LabelCase{"zh-Hans", "退出"},
        LabelCase{"zh_TW", "離開"}, LabelCase{"zh_HK", "離開"}, LabelCase{"zh-Hant", "離開"},
        LabelCase{"nl", "Afsluiten"}, LabelCase{"nl_NL", "Afsluiten"},
        LabelCase{"sv", "Avsluta"}, LabelCase{"sv_SE", "Avsluta"},
        LabelCase{"da", "Afslut"}, LabelCase{"da_DK", "Afslut"},
        LabelCase{"fi", "Lopeta"}, LabelCase{"fi_FI", "Lopeta"},
        LabelCase{"no", "Avslutt"}, LabelCase{"nb_NO", "Avslutt"}, LabelCase{"nn_NO", "Avslutt"},
        LabelCase{"cs", "Ukončit"}, LabelCase{"cs_CZ", "Ukončit"},
        LabelCase{"el", "Έξοδος"}, LabelCase{"el_GR", "Έξοδος"},
        LabelCase{"uk", "Вийти"}, LabelCase{"uk-UA", "Вийти"},
        LabelCase{"tr", "Çıkış"}, LabelCase{"tr_TR", "Çıkış"},
        LabelCase{"ar", "الخروج"}, LabelCase{"ar_SA", "الخروج"},
        // Not listed: case, separator, region or length differ.
        LabelCase{"EN", "退出"}, LabelCase{"En", "退出"}, LabelCase{"en-US", "退出"},
        LabelCase{"en_us", "退出"}, LabelCase{"uk_UA", "退出"}, LabelCase{"no_NO", "退出"},
        LabelCase{"zh-hant", "退出"}, LabelCase{"zh_Hant", "退出"}, LabelCase{"en ", "退出"},
        LabelCase{" en", "退出"}, LabelCase{"e", "退出"}, LabelCase{"en_US_POSIX", "退出"},
        LabelCase{"xx", "退出"}, LabelCase{"", "退出"}, LabelCase{std::string("en\0", 3), "退出"},
        LabelCase{std::string(10000, 'a'), "退出"}));

}  // namespace
