#pragma once
// The content of the program's single window: the not-connected panel until the
// interface's audio device is bound, then the main panel. It finds the device on
// either attach path, binds it to QAVAudioHelper and undoes the visible part of that
// at detach.
#include "Panel/app/ShellServices.h"
#include "platform/audio/AudioSystem.h"

#include <QWidget>

#include <optional>

class AppDelegate;
class QAVAudioHelper;
class QAVUnconnectedView;
class QGridLayout;
namespace platform {
struct Notification;
}

class ViewController : public QWidget {
    Q_OBJECT
public:
    // The content area: 945 wide, the 750-point frame less a 28-point title bar.
    static constexpr int kContentWidth = 945;
    static constexpr int kContentHeight = 722;
    static constexpr double kMenuDelaySeconds = 2.0;

    explicit ViewController(const shell::ShellServices& services, QWidget* parent = nullptr);
    ~ViewController() override;

    QAVAudioHelper* audio = nullptr;
    shell::DevicePtr hardwareDevice;
    const std::shared_ptr<platform::audio::AudioSystem> deviceWrapper;
    QWidget* qavMainContaiView = nullptr;
    std::optional<platform::audio::DeviceList> alldevice;
    QAVUnconnectedView* const uncontectView;

    // The not-connected panel's texts, as translation keys.
    static inline const QString kNotConnectedText = QStringLiteral("当前设备未连接，请连接设备后使用！");
    static inline const QString kInitializingText = QStringLiteral("初始化中...");

    // Registers the observers, writes "startup", registers the login item and runs the
    // crash-report start-up. Must run before the USB monitor starts.
    void viewDidLoad();
    // Fixes the window to the content size.
    void viewWillAppear();

    void addDeviceFunc(const platform::Notification& notification);
    void removeDeviceFunc();
    void onDeviceListChanged(const platform::Notification& notification);
    void onDefaultOutputChanged();

    void bindDevice(const shell::DevicePtr& device);
    void createMainViewIfNeeded();
    void markSampleRateAndEnableMenu(AppDelegate* delegate);
    // On "changeSampeRate": from the binding's delayed step to the next detach, the
    // rate menu's tick and the rate text follow the rate the device runs at.
    void followRunningRate();

    // The text the not-connected panel shows.
    QString panelText() const;

    // "VVVV:PPPP" model UIDs of the configured interface: exactly three parts.
    static bool modelUidMatchesInterface(const QString& modelUid);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void bindReturningDevice(const platform::audio::DeviceList& added);
    void setPanelText(const QString& text);
    void pinToEdges(QWidget* child);
    void centreWindow();

    shell::ShellServices services_;
    QGridLayout* layout_;
    bool showsRunningRate_ = false;
};
