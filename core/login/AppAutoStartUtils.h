#pragma once
// Start at login: registers the launcher that the main program carries in its bundle
// as a login item, and tells a running launcher to quit. The bundle is the folder the
// main program lies in.
#include <QString>

class AppAutoStartUtils {
public:
    AppAutoStartUtils() = delete;

    static constexpr const char* launcherRelativePath =
        "Contents/Library/LoginItems/PlovikLaunchHelper.app";
    static constexpr const char* launcherExecutableName = "PlovikLaunchHelper";

    static QString mainBundlePath();
    static QString launcherPath(const QString& bundlePath = mainBundlePath());

    // `register` is a C++ keyword, hence the trailing underscore.
    static void register_(const QString& bundlePath = mainBundlePath());
    static void unregister();

    static void setLaunchAtLogin(bool enable, const QString& bundlePath = mainBundlePath());
};
