#pragma once
// The program as the application framework would assemble it: the delegate, the
// window with its menu bar and content controller, then the launch.
#include "Panel/app/ShellServices.h"

#include <memory>

class AppDelegate;
class QMainWindow;
class ViewController;

class ShellProgram {
public:
    explicit ShellProgram(const shell::ShellServices& services);
    ~ShellProgram();

    // The controller loads (its observers registered) before the delegate's launch
    // handler starts the USB monitor: a plugged-in interface is announced only once.
    void start();

    AppDelegate& delegate() { return *delegate_; }
    QMainWindow& window() { return *window_; }
    ViewController& controller() { return *controller_; }

private:
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<QMainWindow> window_;
    ViewController* controller_;
};
