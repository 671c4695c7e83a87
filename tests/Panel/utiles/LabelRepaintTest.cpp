// A chip or knob label repaints when its look changes, and not when a setter is given
// the value it already has (the panels set their labels again on every restore).
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/view/XQCircularView.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the paint events delivered to one widget. The filter returns false, so the widget still
// gets each event and draws as usual. Create it once the first paints are over, or they are
// counted too.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(LabelRepaint, SettersRepaintOnlyForANewValue)
{
    QWidget window;
    window.resize(100, 60);
    auto* chip = new XQLabel(&window);
    chip->setGeometry(18, 1, 18, 18);
    chip->setText(QStringLiteral("3"));
    chip->setTextColor(Qt::white);
    chip->setWantsLayer(true);
    chip->setLayerBorderWidth(1);
    chip->setLayerCornerRadius(2);
    chip->setLayerBorderColor(QColor(98, 55, 68));
    chip->setBackgroundColor(QColor(98, 55, 68, 128));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCount count(chip);

    const struct {
        const char* setter;
        // An empty changed function means that the row has no second value to try, and the loop
        // skips that half. Each same function repeats the value given before the window was shown,
        // so a second row for one setter would have to start from the value its first row left
        // behind.
        std::function<void()> same, changed;
    } cases[] = {
        {"text", [&] { chip->setText(QStringLiteral("3")); }, [&] { chip->setText(QStringLiteral("4")); }},
        {"text colour", [&] { chip->setTextColor(Qt::white); }, [&] { chip->setTextColor(Qt::gray); }},
        {"layer", [&] { chip->setWantsLayer(true); }, nullptr},
        {"border width", [&] { chip->setLayerBorderWidth(1); }, [&] { chip->setLayerBorderWidth(2); }},
        {"corner radius", [&] { chip->setLayerCornerRadius(2); }, [&] { chip->setLayerCornerRadius(3); }},
        {"border colour", [&] { chip->setLayerBorderColor(QColor(98, 55, 68)); },
         [&] { chip->setLayerBorderColor(Qt::white); }},
        {"background", [&] { chip->setBackgroundColor(QColor(98, 55, 68, 128)); },
         [&] { chip->setBackgroundColor(QColor(31, 101, 47, 128)); }},
    };
    for (const auto& c : cases) {
        // Delivers repaints still waiting from the row before, so that they are not counted
        // against this one.
        QApplication::processEvents();
        count.paints = 0;
        c.same();
        QApplication::processEvents();
        EXPECT_EQ(count.paints, 0) << c.setter << " set to the value it has";
        if (!c.changed) continue;
        c.changed();
        QApplication::processEvents();
        // Exactly one, since Qt joins the update requests made before events are processed into a
        // single paint.
        EXPECT_EQ(count.paints, 1) << c.setter << " changed";
    }
}

TEST(LabelRepaint, AKnobAndItsLabelRepaintOnlyForANewPosition)
{
    QWidget window;
    window.resize(100, 100);
    auto* knob = new XQCircularView(std::nullopt, std::nullopt, 100, QRect(10, 10, 60, 60));
    // The parent is set before the window is shown, so the knob is shown along with it; a child
    // added to a visible window stays hidden until shown itself. The window also deletes the knob.
    knob->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();  // the first draw builds the knob
    knob->setProgress(40);
    QApplication::processEvents();
    PaintCount knobPaints(knob), labelPaints(knob->label());

    knob->setProgress(40);
    knob->label()->setText(knob->label()->text());
    QApplication::processEvents();
    EXPECT_EQ(knobPaints.paints, 0);
    EXPECT_EQ(labelPaints.paints, 0);

    knob->setProgress(41);
    QApplication::processEvents();
    // A lower bound is enough here: the new value moves the pointer and changes the text, and the
    // number of paints this takes is left open.
    EXPECT_GE(knobPaints.paints, 1);
    EXPECT_GE(labelPaints.paints, 1) << "the label shows 41";
}

}  // namespace
