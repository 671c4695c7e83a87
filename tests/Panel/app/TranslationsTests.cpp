// The window's texts in the user's language: the Chinese keys shown as they are under
// Chinese, with Qt's own texts in Chinese too, and English for every other language.
#include "Panel/translations/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Every Chinese text the window shows: the keys it looks up and the status texts.
const char* const kKeys[] = {"设置", "采样率", "硬件输入", "硬件输出", "软件播放", "混音录制",
                              "固件", "序列号", "警告", "导入的文件设备与当前设备型号不符！", "确定",
                              "当前设备未连接，请连接设备后使用！", "初始化中...", "OTG VARO:已连接",
                              "OTG VARO:未连接"};

bool hasChinese(const QString& text) { return text.contains(QRegularExpression(QStringLiteral("\\p{Han}"))); }

struct RestoreSystemLanguage {
    ~RestoreSystemLanguage() { translations::install(*qApp); }
};

// Texts Qt itself shows: the standard buttons and the file dialog's own labels.
QStringList qtsOwnTexts() {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return {box.button(QDialogButtonBox::Ok)->text(), box.button(QDialogButtonBox::Cancel)->text(),
            dialog.labelText(QFileDialog::LookIn), dialog.labelText(QFileDialog::FileName)};
}

}  // namespace

TEST(Translations, EveryShownTextHasAnEnglishTextWhileQtKeepsItsOwn) {
    RestoreSystemLanguage restore;
    for (const QLocale& english : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                   QLocale::c()}) {
        SCOPED_TRACE(english.name().toStdString());
        ASSERT_TRUE(translations::install(*qApp, english));
        for (const char* key : kKeys) {
            const QString text = translations::localized(key);
            EXPECT_FALSE(text.isEmpty()) << key;
            EXPECT_FALSE(hasChinese(text)) << key << " -> " << text.toStdString();
        }
        for (const QString& text : qtsOwnTexts()) EXPECT_FALSE(hasChinese(text)) << text.toStdString();
    }
    EXPECT_EQ(translations::localized("设置"), QStringLiteral("Settings"));
    EXPECT_EQ(translations::localized(QStringLiteral("初始化中...")), QStringLiteral("Initializing..."));
}

TEST(Translations, ChineseShowsTheKeysAndQtsOwnTextsInChinese) {
    RestoreSystemLanguage restore;
    for (const QLocale& chinese : {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::Chinese, QLocale::Taiwan)}) {
        SCOPED_TRACE(chinese.name().toStdString());
        EXPECT_TRUE(translations::install(*qApp, chinese)) << "Qt's translations are installed";
        for (const char* key : kKeys) EXPECT_EQ(translations::localized(key), QString::fromUtf8(key)) << key;
        for (const QString& text : qtsOwnTexts()) EXPECT_TRUE(hasChinese(text)) << text.toStdString();
    }
}
