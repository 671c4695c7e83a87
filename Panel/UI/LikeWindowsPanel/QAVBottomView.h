#pragma once
// The status bar along the bottom of the main panel: device name, serial number,
// firmware version, OTG VARO state and sample rate, side by side in equal widths.
// The texts follow the shared mixer state at the device and sample-rate notices.
#include <QWidget>

class QHBoxLayout;
class XQLabel;

class QAVBottomView : public QWidget {
    Q_OBJECT
public:
    explicit QAVBottomView(QWidget* parent = nullptr);
    ~QAVBottomView() override;

    XQLabel* namel = nullptr;
    XQLabel* snl = nullptr;
    XQLabel* softVersionl = nullptr;
    XQLabel* statuel = nullptr;
    XQLabel* samplel = nullptr;
    QHBoxLayout* stackView = nullptr;

    static inline const QString kOtgPrefix = QStringLiteral("OTG VARO:");

    // "rawDeviceAdded" and "initFinish": every text from the shared state.
    void addDeviceFunc();
    // "rawDeviceRemoved": every text empty.
    void removeDeviceFunc();
    // "changeSampeRate": the rate label, on a later turn of the event loop.
    void changeSampeRate();
    // "deviceNameGet": the name label only.
    void deviceNameGet();

private:
    XQLabel* makeStatusLabel();
    void refreshDeviceLabels();
    void refreshSampleRateLabel();
    void registerObservers();
};
