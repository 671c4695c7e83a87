#pragma once
// The application's main menu (the window's menu bar) and the delegate it reports to,
// reachable from anywhere like the application object's own.
class AppDelegate;
class QAction;
class QMainWindow;
class QMenuBar;

namespace shell {

AppDelegate* applicationDelegate();
void setApplicationDelegate(AppDelegate* delegate);

QMenuBar* mainMenu();
void setMainMenu(QMenuBar* menu);

// Builds the window's menu bar: the application menu (Quit) and the File menu, whose
// Open... and Save... run the delegate's document actions. The delegate adds the
// Settings menu at launch.
QMenuBar* buildMainMenu(QMainWindow& window, AppDelegate& delegate);

// Enables or disables every top-level item of the main menu and every action under
// it, so that a disabled menu's shortcuts do nothing either.
void setMainMenuItemsEnabled(bool enabled);

// The tick of a menu item: the "selected" image at 15 x 15 while ticked, nothing
// otherwise. Items are not checkable, so a click never ticks one by itself.
void setItemTicked(QAction* item, bool ticked);
bool isItemTicked(const QAction* item);

}  // namespace shell
