#pragma once
// Localized texts of the window. Every lookup uses the context "Plovik" with the
// Chinese text as the key; without a translation the key itself is shown.
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace translations {

inline constexpr char kContext[] = "Plovik";

// The text for a key: QCoreApplication::translate("Plovik", key).
QString localized(const char* key);
QString localized(const QString& key);

// True when the locale's texts are the keys themselves (Chinese).
bool showsKeysFor(const QLocale& locale);

// Installs the translator that fits the locale on the application: for Chinese, Qt's
// own texts in that language (the program's keys are Chinese already); for every
// other language, the program's English texts. Returns false when none was found.
// Calling it again replaces the translator it installed before.
bool install(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace translations
