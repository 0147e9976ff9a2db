#pragma once
// Qt's own texts (standard buttons, the file, colour and print dialogs) in Brazilian Portuguese, whatever
// language the desktop speaks, while the program's windows are Portuguese: what Qt draws in them must be
// too. With the English translation the program takes them out again.

namespace ostrevia {

// Installs Qt's Portuguese catalogue, and beside it the program's own Portuguese for the texts that
// catalogue lacks, into the running application. Called once, after the QApplication is made and before
// the first widget (a widget takes its standard texts when it is built). False when Qt's catalogue is
// not installed (package qt6-translations-l10n): the texts the program supplies are Portuguese anyway.
bool InstallQtTranslation();
// Takes both out again: Qt then speaks its own English, for a program whose texts are in English.
void RemoveQtTranslation();

}  // namespace ostrevia
