#pragma once
// The "硬件输出" panel: the headphone output (level knob, mute and high-gain switches)
// and the phone-side OTG output (level knob), with a meter column for each pair. It
// keeps its settings in the user-defaults store and sends them to the interface again
// one second after it is made and one second after every device arrival.
//
// A headphone level is the raw level the interface takes, 0..range, where range is
// 117 with the HI switch off and 127 with it on. The knob shows it either as the raw
// level with a dB label or, after a right click, as a percent of the range.
#include "Panel/UI/LikeWindowsPanel/QAVHomeBaseView.h"
#include "platform/foundation/NotificationCenter.h"


class QAVButtonView;
class QAVOutProgressView;
class XQCircularView;
class XQLabel;

class QAVHardwareOutView : public QAVHomeBaseView {
    Q_OBJECT
public:
    explicit QAVHardwareOutView(QWidget* parent = nullptr);
    ~QAVHardwareOutView() override;

    XQCircularView* output12VolumeView() const { return output12VolumeView_; }
    XQCircularView* output34VolumeView() const { return output34VolumeView_; }
    QWidget* imaegView() const { return imaegView_; }
    XQLabel* hpNameLb() const { return hpNameLb_; }
    XQLabel* otgNameLb() const { return otgNameLb_; }
    QAVButtonView* out12butn() const { return out12butn_; }
    QAVButtonView* hiBtn() const { return hiBtn_; }
    QAVOutProgressView* micOut() const { return micOut_; }
    QAVOutProgressView* otgOut() const { return otgOut_; }

    bool isPercent() const { return isPercent_; }
    void setIsPercent(bool percent) { isPercent_ = percent; }

    // Sends the stored output settings one second from now.
    void scheduleRestore();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void layoutSubviews();
    void restoreOutputState();

    void headphoneLevelChanged(qint64 position);
    void togglePercentDisplay();
    void otgLevelChanged(qint64 percent);
    void headphoneMuteChanged(bool on);
    void hiModeChanged(bool on);

    bool hiButtonOn() const;
    int headphoneRange() const;
    void showHeadphoneDb(double level);
    void showHeadphonePercent(qint64 percent);

    XQCircularView* output12VolumeView_;
    XQCircularView* output34VolumeView_;
    QWidget* imaegView_;
    XQLabel* hpNameLb_;
    XQLabel* otgNameLb_;
    QAVButtonView* out12butn_ = nullptr;
    QAVButtonView* hiBtn_ = nullptr;
    QAVOutProgressView* micOut_;
    QAVOutProgressView* otgOut_;
    bool isPercent_ = false;
    platform::NotificationCenter::Token deviceAddedObserver_ = 0;
};
