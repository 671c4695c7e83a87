#include "Panel/translations/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace translations {

namespace {

QTranslator* installedTranslator = nullptr;

void removeInstalled(QCoreApplication& app) {
    if (!installedTranslator) return;
    app.removeTranslator(installedTranslator);
    delete installedTranslator;
    installedTranslator = nullptr;
}

// The program's texts are written in Chinese, so a Chinese locale needs only Qt's own
// texts (file dialogs, standard buttons) from Qt's translations; every other locale
// needs the program's English texts and keeps Qt's, which are English already.
bool loadFor(QTranslator& translator, const QLocale& locale) {
    if (showsKeysFor(locale))
        return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return translator.load(QStringLiteral(":/i18n/plovik_en.qm"));
}

}  // namespace

QString localized(const char* key) { return QCoreApplication::translate(kContext, key); }

QString localized(const QString& key) { return localized(key.toUtf8().constData()); }

bool showsKeysFor(const QLocale& locale) { return locale.language() == QLocale::Chinese; }

bool install(QCoreApplication& app, const QLocale& locale) {
    removeInstalled(app);
    auto* translator = new QTranslator(&app);
    if (!loadFor(*translator, locale)) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    installedTranslator = translator;
    return true;
}

}  // namespace translations
