#pragma once

class QTranslator;

// What the program's windows expect of the desktop before the first of them opens.
namespace shell {

// Qt's own texts (the file, print and folder dialogs, their buttons) in Chinese, from the translations
// installed with Qt; the translator belongs to the application object. Null when none are installed:
// those dialogs then speak English.
QTranslator* LoadQtChineseTexts();

// Qt's Chinese texts and the folder browser behind every "浏览..." of the program; once, at start-up.
void PrepareDesktopDialogs();

} // namespace shell
