#pragma once
// Qt's own texts in the program's language: the buttons and labels of Qt's standard dialogs (file
// dialogs, the buttons of its dialog boxes), the edit fields' context menus. Qt's translations are
// the files "qtbase_<language>.qm" of its translations folder (QLibraryInfo's, filled on Debian by
// qt6-translations-l10n). The program's language is the one of its texts: the Windows language
// number that the language module gives as "ChangementDeLangue_RS_LocaleModuleDeRessources"
// (1036 for French, the compiled texts' language), followed through every change of language.

#include <QString>

#include <cstdint>

// The language of a Windows language number ("1036" gives "fr", "2052" "zh_CN", "1046" "pt_BR"),
// empty for a number that is not one or a language the program does not know.
QString LangueDeNumeroLocale(const QString& ANumero);

// Installs Qt's translation for ALangue from ADossier (Qt's translations folder when empty), in
// place of the one installed before; an empty language only takes the previous one away. True
// when a translation was found and installed.
bool ChargerTraductionsQt(const QString& ALangue, const QString& ADossier = QString());
// The language of the installed translation, empty when none is.
QString LangueTraductionsQt();

// Installs Qt's translation for the language of the program's texts, and again after each change
// of the language module. Does nothing without an application object; a second call changes
// nothing more.
void SuivreLangueDuProgrammePourQt();
