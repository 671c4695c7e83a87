#include "Panel/translations/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace translations {

namespace {
QTranslator* installedTranslator = nullptr;
}

QString localized(const char* key) { return QCoreApplication::translate(kContext, key); }

bool showsKeysFor(const QLocale& locale) { return locale.language() == QLocale::Chinese; }

bool install(QCoreApplication& app, const QLocale& locale) {
    if (installedTranslator) {
        app.removeTranslator(installedTranslator);
        delete installedTranslator;
        installedTranslator = nullptr;
    }
    if (showsKeysFor(locale)) return false;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/plovik_en.qm"))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    installedTranslator = translator;
    return true;
}

}  // namespace translations
