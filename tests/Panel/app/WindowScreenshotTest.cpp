// The program's window, not connected, on a real X server: the Chinese message and
// the Chinese menu title must be drawn with real glyphs (a font that lacks them draws
// empty boxes).
#include "Panel/UI/QAVUnconnectedView.h"
#include "Panel/app/AppDelegate.h"
#include "Panel/app/ShellProgram.h"
#include "Panel/app/ViewController.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/XQLabel.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRawFont>
#include <QScreen>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Pixels close to the message's colour #d81e06 inside the rectangle.
int messageColouredPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QColor target(0xd8, 0x1e, 0x06);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - target.red()) < 40 && std::abs(c.green() - target.green()) < 40 &&
                std::abs(c.blue() - target.blue()) < 40)
                ++count;
        }
    }
    return count;
}

// Glyph index 0 is the font's "missing glyph" box.
int missingGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) missing += index == 0 ? 1 : 0;
    }
    return missing;
}

}  // namespace

TEST(ProgramWindowOnX, NotConnectedWindowDrawsItsChineseTexts) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        << "no font with Chinese glyphs is installed (fonts-wqy-microhei)";

    testing_support::CleanState clean;
    translations::install(*qApp, QLocale(QLocale::Chinese, QLocale::China));
    ShellProgram program{shell::ShellServices{}};  // nothing attached
    program.start();
    QMainWindow& window = program.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    // The Settings menu's title is the key itself, drawn with real glyphs.
    QMenuBar* bar = window.menuBar();
    const QString settingsTitle = bar->actions().last()->text();
    EXPECT_EQ(settingsTitle, QStringLiteral("设置"));
    EXPECT_EQ(missingGlyphs(settingsTitle, bar->font()), 0);

    ViewController& controller = program.controller();
    EXPECT_EQ(controller.size(), QSize(945, 722));
    XQLabel* label = controller.uncontectView->label();
    const QString message = label->text();
    ASSERT_EQ(message, QStringLiteral("当前设备未连接，请连接设备后使用！"));
    EXPECT_EQ(missingGlyphs(message, label->font()), 0);

    // What the X server shows, not what Qt meant to paint.
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const QRect labelArea(label->mapTo(&window, QPoint(0, 0)), label->size());
    ASSERT_TRUE(shot.rect().contains(labelArea));
    const int inked = messageColouredPixels(shot, labelArea);
    // Seventeen Chinese characters at 20 points ink far more than a few stray pixels,
    // and far less than a filled rectangle.
    EXPECT_GT(inked, 17 * 20);
    EXPECT_LT(inked, labelArea.width() * labelArea.height() / 2);
    // Boxes would be hollow rectangles of one width each; real characters differ from
    // one another, so the columns of ink vary.
    QList<int> columnInk;
    for (int x = labelArea.left(); x <= labelArea.right(); ++x)
        columnInk << messageColouredPixels(shot, QRect(x, labelArea.top(), 1, labelArea.height()));
    std::sort(columnInk.begin(), columnInk.end());
    columnInk.erase(std::unique(columnInk.begin(), columnInk.end()), columnInk.end());
    EXPECT_GT(columnInk.size(), 8);

    if (!qEnvironmentVariableIsEmpty("PLOVIK_SCREENSHOT")) shot.save(qEnvironmentVariable("PLOVIK_SCREENSHOT"));
}
