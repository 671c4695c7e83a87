// The localized keys: Chinese keys shown as they are, English for other languages.
#include "Panel/translations/Translations.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Every key the window looks up.
const char* const kKeys[] = {"设置", "采样率", "硬件输入", "硬件输出", "软件播放", "混音录制",
                              "固件", "序列号", "警告", "导入的文件设备与当前设备型号不符！", "确定"};

struct RestoreSystemLanguage {
    ~RestoreSystemLanguage() { translations::install(*qApp); }
};

}  // namespace

TEST(Translations, EveryKeyHasAnEnglishTextAndChineseShowsTheKey) {
    RestoreSystemLanguage restore;
    for (const QLocale& english : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                   QLocale::c()}) {
        ASSERT_TRUE(translations::install(*qApp, english)) << english.name().toStdString();
        for (const char* key : kKeys) {
            const QString text = translations::localized(key);
            EXPECT_NE(text, QString::fromUtf8(key)) << key;
            EXPECT_FALSE(text.isEmpty()) << key;
        }
    }
    EXPECT_EQ(translations::localized("设置"), QStringLiteral("Settings"));

    for (const QLocale& chinese : {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::Chinese, QLocale::Taiwan)}) {
        EXPECT_FALSE(translations::install(*qApp, chinese));
        for (const char* key : kKeys) EXPECT_EQ(translations::localized(key), QString::fromUtf8(key)) << key;
    }
    // A key without an entry is shown as it stands in every language.
    translations::install(*qApp, QLocale(QLocale::English));
    EXPECT_EQ(translations::localized("初始化中..."), QStringLiteral("初始化中..."));
}
