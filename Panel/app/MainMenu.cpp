/*
 * Builds the window's menu bar and keeps the current bar and delegate where the rest of the
 * program can fetch them. Menu clicks go to the delegate's document actions, while enabling and
 * ticking work on whatever actions exist at the time of the call.
 */
#include "Panel/app/MainMenu.h"

#include "Panel/app/AppDelegate.h"
#include "Panel/resources/PlovikImages.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace shell {

namespace {
// These pointers own nothing and turn null when their object is destroyed, so callers have to
// expect null from the accessors.
QPointer<AppDelegate> currentDelegate;
QPointer<QMenuBar> currentMainMenu;
constexpr char kTickedProperty[] = "plovikTicked";

// Recurses through submenus, so a call on Settings also reaches the rate items two levels down.
// Enabling is just as broad: it switches on every action below, whatever its state was before.
void setActionTreeEnabled(QAction* action, bool enabled) {
    action->setEnabled(enabled);
    if (QMenu* submenu = action->menu()) {
        submenu->setEnabled(enabled);
        for (QAction* child : submenu->actions()) setActionTreeEnabled(child, enabled);
    }
}
}  // namespace

AppDelegate* applicationDelegate() { return currentDelegate.data(); }
void setApplicationDelegate(AppDelegate* delegate) { currentDelegate = delegate; }

QMenuBar* mainMenu() { return currentMainMenu.data(); }
void setMainMenu(QMenuBar* menu) { currentMainMenu = menu; }

QMenuBar* buildMainMenu(QMainWindow& window, AppDelegate& delegate) {
    auto* bar = new QMenuBar(&window);
    // Stays in the window on every desktop, so the enabling is always visible.
    bar->setNativeMenuBar(false);

    QMenu* appMenu = bar->addMenu(QStringLiteral("Plovik_Controller"));
    QAction* quit = appMenu->addAction(QStringLiteral("Quit Plovik_Controller"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Queued, so that quitting starts only after the menu's own event handling has returned.
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* fileMenu = bar->addMenu(QStringLiteral("File"));
    QAction* open = fileMenu->addAction(QStringLiteral("Open..."));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The delegate is also the connection's context: the connection ends with it, and the captured
    // reference is not used afterwards.
    QObject::connect(open, &QAction::triggered, &delegate, [&delegate] { delegate.openDocument(); });
    QAction* save = fileMenu->addAction(QStringLiteral("Save..."));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(save, &QAction::triggered, &delegate, [&delegate] { delegate.saveDocument(); });

    window.setMenuBar(bar);
    setMainMenu(bar);
    return bar;
}

void setMainMenuItemsEnabled(bool enabled) {
    QMenuBar* bar = mainMenu();
    if (!bar) return;
    for (QAction* item : bar->actions()) setActionTreeEnabled(item, enabled);
    bar->update();
}

void setItemTicked(QAction* item, bool ticked) {
    if (!item) return;
    // The property is the state that isItemTicked reads; the icon only shows it, so both must
    // change together.
    item->setProperty(kTickedProperty, ticked);
    if (!ticked) {
        item->setIcon(QIcon());
        return;
    }
    QIcon icon;
    // One pixmap per scale lets Qt choose a fitting one on screens at single and double scale.
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(plovikImage(QStringLiteral("selected"), QSize(15, 15), ratio));
    item->setIcon(icon);
}

bool isItemTicked(const QAction* item) { return item && item->property(kTickedProperty).toBool(); }

}  // namespace shell
