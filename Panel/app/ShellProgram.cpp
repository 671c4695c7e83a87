/*
 * Assembles the delegate, the window, its menu and its content, and launches them in that order.
 */
#include "Panel/app/ShellProgram.h"

#include "Panel/app/AppDelegate.h"
#include "Panel/app/MainMenu.h"
#include "Panel/app/ViewController.h"

#include <QMainWindow>

ShellProgram::ShellProgram(const shell::ShellServices& services)
    : delegate_(std::make_unique<AppDelegate>(services)), window_(std::make_unique<QMainWindow>()) {
    shell::setApplicationDelegate(delegate_.get());
    window_->setWindowTitle(QStringLiteral("Plovik Controller"));
    shell::buildMainMenu(*window_, *delegate_);
    // The window owns the controller as its child, so the raw pointer is never deleted here.
    controller_ = new ViewController(services, window_.get());
    window_->setCentralWidget(controller_);
}

ShellProgram::~ShellProgram() {
    // Clears the global delegate only if it is still this program's own.
    if (shell::applicationDelegate() == delegate_.get()) shell::setApplicationDelegate(nullptr);
}

void ShellProgram::start() {
    controller_->viewDidLoad();
    window_->show();
    delegate_->applicationDidFinishLaunching();
}
