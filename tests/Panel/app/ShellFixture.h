#pragma once
// The window shell on the simulated interface (manual audio pacing), with the side
// effects of a real start (login item, crash upload, launcher notice, preset dialogs)
// replaced by recorders.
#include "Panel/app/AppDelegate.h"
#include "Panel/app/CompositionRoot.h"
#include "Panel/app/MainMenu.h"
#include "Panel/app/ShellProgram.h"
#include "Panel/app/SimulatedRig.h"
#include "Panel/app/ViewController.h"
#include "core/state/QAVShareHelper.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture();
    ~ShellFixture() override;

    // Builds the program on the rig and starts it; the rig may be plugged before.
    void launch();
    // Ends the program and leaves the process as a new one finds it, settings file aside.
    void quit();
    ViewController& controller() { return program_->controller(); }
    AppDelegate& delegate() { return program_->delegate(); }
    ShellProgram& program() { return *program_; }

    QAction* rateItem(const QString& title) const;
    QStringList tickedRateItems() const;
    // Every top-level menu item and every action under them.
    bool allMenuActionsEnabled() const;
    bool anyMenuActionEnabled() const;
    // Runs the event loop until the whole menu is enabled; false after timeoutMs.
    bool waitForEnabledMenu(int timeoutMs = 6000) const;
    bool mainViewShown();
    int mainViewCount();

    testing_support::CleanState clean_;
    SimulatedRig rig_{platform::sim::Pacing::manual};
    QStringList calls_;   // the recorded start-up side effects, in order
    int audioHelpersMade_ = 0;
    int setDeviceCalls_ = 0;
    int imports_ = 0;
    int exports_ = 0;
    shell::ShellServices services_;

private:
    std::unique_ptr<ShellProgram> program_;
};
