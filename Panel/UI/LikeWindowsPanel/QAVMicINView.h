#pragma once
// The panel of the interface's inputs: the two microphone gain knobs, 48 V phantom
// power, a mute per microphone, Hi-Z for microphone 2, and the level strips of the
// microphone pair and the OTG pair. Every change goes to the interface at once and is
// stored; 1 s after the panel is made and after every attach, the stored settings are
// sent again so the interface always holds them.
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"

#include <QString>

#include <cstdint>

class QAVButtonView;
class QAVInputProgressView;
class QLabel;
class XQCircularView;
class XQLabel;

class QAVMicINView : public QAVHomeBaseView {
    Q_OBJECT
public:
    explicit QAVMicINView(QWidget* parent = nullptr);
    ~QAVMicINView() override;

    XQCircularView* inputVolumeView() const { return inputVolumeView_; }
    QWidget* containView() const { return containView_; }
    XQCircularView* inputVolumeView2() const { return inputVolumeView2_; }
    QAVButtonView* btn48V() const { return btn48V_; }
    QAVButtonView* inbutn() const { return inbutn_; }
    QAVButtonView* btn2Mute() const { return btn2Mute_; }
    QAVButtonView* bnt2HIZ() const { return bnt2HIZ_; }
    QLabel* imaegView() const { return imaegView_; }
    XQLabel* micNameLb() const { return micNameLb_; }
    QAVInputProgressView* micIn() const { return micIn_; }
    QAVInputProgressView* otgIn() const { return otgIn_; }
    XQLabel* micVolumeLabel() const { return micVolumeLabel_; }
    XQLabel* mic2VolumeLabel() const { return mic2VolumeLabel_; }

    // Shows the microphone 2 group and sends the stored settings 1 s from now.
    void addDeviceFunc();
    // Sends every stored setting to the interface and shows it on the controls.
    void restoreInputState();

    // The gain of a microphone gain code: 0 dB for 0, else 3 dB a step from 9 dB.
    static qint64 gainDecibels(qint64 code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMic1Controls();
    void buildMic2Controls();
    void buildStrip(QAVInputProgressView* strip, const QString& title, qint64 topRow);
    void layoutSubviews();
    void placeImage();

    void mic1GainChanged(qint64 code);
    void mic2GainChanged(qint64 code);
    void gainChanged(qint64 code, std::uint8_t mic, const QString& key, double& sharedGain, XQLabel* label,
                     const QString& prefix);
    void phantomPowerSwitched(bool on);
    void mic1MuteSwitched(bool on);
    void mic2MuteSwitched(bool on);
    void hizSwitched(bool on);

    XQCircularView* inputVolumeView_;
    QWidget* containView_;
    XQCircularView* inputVolumeView2_;
    QAVButtonView* btn48V_ = nullptr;
    QAVButtonView* inbutn_ = nullptr;
    QAVButtonView* btn2Mute_ = nullptr;
    QAVButtonView* bnt2HIZ_ = nullptr;
    QLabel* imaegView_;
    XQLabel* micNameLb_;
    QAVInputProgressView* micIn_;
    QAVInputProgressView* otgIn_;
    XQLabel* micVolumeLabel_;
    XQLabel* mic2VolumeLabel_;
};
