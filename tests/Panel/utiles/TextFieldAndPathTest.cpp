/*
 * Checks a line edit that reports typing, and a path type that is turned into a QPainterPath. For
 * the field, edits by key are told apart from text set by the owner, and clicks and the first
 * paint change its selection, caret and read-only flag. For the path, the tests build elements by
 * hand or from an arc, call cgPath() and compare the result element by element or by its geometry.
 */
#include "Panel/utiles/BezierPath.h"
#include "Panel/utiles/XQTextField.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

TEST(TextField, everyTypedCharacterReportsWholeText)
{
    XQTextField field;
    std::vector<QString> reported;
    field.textDidChange = [&](const QString& text) { reported.push_back(text); };
    field.setText(QStringLiteral("Mic"));  // set by the owner: not an edit
    EXPECT_TRUE(reported.empty());
    // Puts the cursor after "Mic", so the typed 1 lands at the end and Backspace takes that same
    // character away.
    field.setCursorPosition(3);
    QTest::keyClick(&field, Qt::Key_1);
    EXPECT_EQ(reported, (std::vector<QString>{QStringLiteral("Mic1")}));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(reported.back(), QStringLiteral("Mic"));
    EXPECT_EQ(reported.size(), 2u);
}

TEST(TextField, clickSelectsWholeTextAndCaretTurnsWhite)
{
    QWidget window;
    auto* field = new XQTextField(&window);
    field->setGeometry(10, 10, 120, 22);
    field->setText(QStringLiteral("Channel name 1"));
    window.show();
    window.activateWindow();
    // Keyboard focus goes to a widget in the active window, so the click is sent only after the
    // window has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 11));
    EXPECT_EQ(field->selectedText(), QStringLiteral("Channel name 1"));
    EXPECT_EQ(field->caretColor(), QColor(Qt::white));

    field->clear();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 11));
    EXPECT_FALSE(field->hasSelectedText());
}

TEST(TextField, becomesEditableOnceDrawn)
{
    XQTextField field;
    field.setReadOnly(true);
    field.resize(100, 22);
    // Rendering into a pixmap runs the paint code without a window, and that paint ends the
    // read-only mode.
    field.grab();
    EXPECT_FALSE(field.isReadOnly());
}

TEST(PathConversion, elementsCopiedOneByOne)
{
    BezierPath rectangle;
    rectangle.moveToPoint({0, 0});
    rectangle.lineToPoint({10, 0});
    rectangle.lineToPoint({10, 5});
    rectangle.lineToPoint({0, 5});
    rectangle.close();
    const QPainterPath closed = rectangle.cgPath();
    EXPECT_EQ(closed.boundingRect(), QRectF(0, 0, 10, 5));
    // The close adds the line back to the start.
    EXPECT_EQ(closed.elementAt(closed.elementCount() - 1).x, 0);
    EXPECT_EQ(closed.elementAt(closed.elementCount() - 1).y, 0);
    EXPECT_TRUE(closed.contains(QPointF(5, 2.5)));

    BezierPath curve;
    curve.moveToPoint({0, 0});
    // The end point comes first here and the two control points after it, while QPainterPath
    // stores control, control, end. With the starting move that makes four elements, and mixing up
    // the two orders would bend the curve elsewhere.
    curve.curveToPoint({30, 0}, {10, 10}, {20, 10});
    const QPainterPath converted = curve.cgPath();
    ASSERT_EQ(converted.elementCount(), 4);
    EXPECT_TRUE(converted.elementAt(1).type == QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(converted.elementAt(1)), QPointF(10, 10));
    EXPECT_EQ(QPointF(converted.elementAt(2)), QPointF(20, 10));
    EXPECT_EQ(QPointF(converted.elementAt(3)), QPointF(30, 0));

    EXPECT_TRUE(BezierPath().cgPath().isEmpty());
}

TEST(PathConversion, knobArcKeepsItsShape)
{
    // 300 degrees clockwise from the lower left over the top to the lower right.
    BezierPath arc;
    // With y up, -120 degrees is at x = 50 - 23 = 27 and -420 is the same as -60, at x = 73. The
    // middle, -270, is the same as 90, hence y = 50 + 46 = 96.
    arc.appendArc({50, 50}, 46, -120, -420, true);
    EXPECT_EQ(arc.elements().front().kind, BezierPath::moveTo);
    const QPainterPath path = arc.cgPath();
    EXPECT_NEAR(path.length(), 46 * 300 * 3.14159265358979 / 180, 0.25);
    const auto onCircle = [](QPointF p) { return std::hypot(p.x() - 50, p.y() - 50); };
    // Cubic curves only come close to a circle, so the radius gets a small tolerance.
    for (double t = 0; t <= 1.0; t += 0.05)
        EXPECT_NEAR(onCircle(path.pointAtPercent(t)), 46, 0.02) << t;
    EXPECT_NEAR(path.pointAtPercent(0).x(), 50 - 23, 1e-9);
    EXPECT_NEAR(path.pointAtPercent(0).y(), 50 - 46 * std::sqrt(3) / 2, 1e-9);
    EXPECT_NEAR(path.pointAtPercent(0.5).y(), 96, 1e-6);  // over the top (y up)
    EXPECT_NEAR(path.pointAtPercent(1).x(), 50 + 23, 1e-9);
}

TEST(PathConversionDeathTest, unknownElementStopsProgram)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    // An element of unknown kind can be added without complaint; the program stops only when the
    // path is converted. The statement runs in a child process, so the test run itself goes on.
    path.appendElement({7, {}});
    EXPECT_DEATH(path.cgPath(), "Unknown NSBezierPath element");
}
