/*
 * Checks a two-state button view by driving it with scripted pointer, click and owner actions,
 * then comparing its background, its reports and its stored state. Two values are kept apart: the
 * inner button's checked flag, which a click flips, and the state, which stays what setState last
 * gave. A click recolours the view at once and reaches the owner through selectHandler, and the
 * owner answers with setState.
 */
#include "Panel/utiles/QAVButtonView.h"

#include "WidgetEvents.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace widget_events;

namespace {

// Runs a script of actions: "enter", "leave", "click", "on" (state 1), "off" (state 0).
void run(QAVButtonView& view, const std::vector<std::string>& actions)
{
    for (const std::string& action : actions) {
        if (action == "enter")
            enter(&view);
        else if (action == "leave")
            leave(&view);
        else if (action == "click")
            view.button()->click();
        else if (action == "on")
            view.setState(1);
        else if (action == "off")
            view.setState(0);
    }
}

}  // namespace

// Hover shows while the button is off; an on button keeps its colour whether the pointer is in or
// out. A click to off under the pointer gives the hover colour, but setState(0) in the same place
// gives the plain off colour.
TEST(ButtonView, backgroundFollowsStateAndHover)
{
    const struct {
        const char* name;
        std::vector<std::string> actions;
        QColor expected;
    } cases[] = {
        {"new switch", {}, QAVButtonView::offColor()},
        {"hover over off", {"enter"}, QAVButtonView::hoverColor()},
        {"hover out of off", {"enter", "leave"}, QAVButtonView::offColor()},
        {"clicked on under the pointer", {"enter", "click"}, QAVButtonView::onColor()},
        {"on stays red out and in", {"enter", "click", "leave", "enter"}, QAVButtonView::onColor()},
        {"clicked off shows hover", {"on", "enter", "click"}, QAVButtonView::hoverColor()},
        {"clicked off then left", {"on", "enter", "click", "leave"}, QAVButtonView::offColor()},
        {"set off under the pointer", {"enter", "click", "off"}, QAVButtonView::offColor()},
        {"set on", {"on"}, QAVButtonView::onColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAVButtonView view;
        run(view, c.actions);
        EXPECT_EQ(view.backgroundColor(), c.expected);
    }
    EXPECT_EQ(QAVButtonView::onColor().rgb(), QColor(255, 0, 0).rgb());
    EXPECT_NEAR(QAVButtonView::onColor().alphaF(), 0.6, 1e-3);
    EXPECT_EQ(QAVButtonView::hoverColor().rgb(), QColor(230, 150, 162).rgb());
    // rgb() leaves the alpha out, so it is compared apart. The tolerance is tight: 0.7 rounded to
    // 8 bits is 178/255 or 179/255, about 0.002 away, and would fail.
    EXPECT_NEAR(QAVButtonView::hoverColor().alphaF(), 0.7, 1e-3);
}

TEST(ButtonView, clicksReportedButOwnersStateKept)
{
    QAVButtonView view;
    std::vector<bool> reported;
    view.selectHandler = [&](bool on) { reported.push_back(on); };
    EXPECT_FALSE(view.state().has_value());

    view.setState(0);
    view.button()->click();
    view.button()->click();
    view.button()->click();
    EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));
    // After three clicks the button is checked while the state is still 0, so the next setState(0)
    // must act on the button even though the value it gets is not new.
    EXPECT_EQ(view.state(), 0);

    // Restoring the owner's state forces the button back silently.
    view.setState(0);
    EXPECT_FALSE(view.button()->isChecked());
    EXPECT_EQ(view.backgroundColor(), QAVButtonView::offColor());
    EXPECT_EQ(reported.size(), 3u);
}

TEST(ButtonView, titleShownOnButton)
{
    QAVButtonView view;
    view.setTitleText(QStringLiteral("48v"));
    EXPECT_EQ(view.button()->text(), QStringLiteral("48v"));
    view.setTitleText(QString());
    EXPECT_TRUE(view.button()->text().isEmpty());
    EXPECT_EQ(view.titleText(), QString());
}
