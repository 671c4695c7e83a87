// The not-connected panel on a real X server: the message must be drawn in real
// Chinese glyphs, not in the empty boxes a missing CJK font gives.
#include "Panel/UI/QAVUnconnectedView.h"
#include "Panel/utiles/XQLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QScreen>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

TEST(UnconnectedScreenshot, chineseFontInstalled)
{
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

TEST(UnconnectedScreenshot, everyCharacterOfMessageHasAGlyph)
{
    QAVUnconnectedView view;
    QTextLayout layout(view.label()->text(), view.label()->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) {
            EXPECT_NE(index, 0u) << "drawn as a box in " << run.rawFont().familyName().toStdString();
            ++glyphs;
        }
    }
    EXPECT_EQ(glyphs, view.label()->text().size());
}

TEST(UnconnectedScreenshot, messageVisibleOnScreen)
{
    QAVUnconnectedView view;
    view.resize(945, 722);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(200);
    const QImage shot = view.screen()->grabWindow(view.winId()).toImage();
    ASSERT_EQ(shot.size(), QSize(945, 722) * view.devicePixelRatio());

    const QRect message = view.label()->geometry().translated(view.container()->pos());
    int red = 0;
    for (int y = message.top(); y <= message.bottom(); ++y)
        for (int x = message.left(); x <= message.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    // Sixteen glyphs of a 20-point face leave a good deal of ink.
    EXPECT_GT(red, 300);
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(53, 57, 61));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
