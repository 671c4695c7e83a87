#pragma once
// The content of the window while the interface is attached: the six panels and the
// status bar, the 0.05 s meter copy from the meter engines into the level bars, the
// 1/6 s poll of the interface's switch states, the route chips rebuilt from the stored
// routing map, and the push of a loaded preset to the interface and the panels.
#include <QString>
#include <QWidget>

class QAVBLView;
class QAVBMidView;
class QAVBRView;
class QAVBottomView;
class QAVHardwareOutView;
class QAVMicINView;
class QAVTMidView;
class QTimer;
class XQLabel;
namespace platform {
struct Notification;
}

class QAVMainContainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMeterIntervalMs = 50;
    static constexpr int kPollIntervalMs = 1000 / 6;
    static constexpr int kStatusBarHeight = 42;
    static constexpr int kMaxRestoredColumns = 12;

    explicit QAVMainContainView(QWidget* parent = nullptr);
    ~QAVMainContainView() override;

    QTimer* timer() const { return timer_; }
    QTimer* stateTimer() const { return stateTimer_; }

    QAVMicINView* const micInView;
    QAVHardwareOutView* const outputView;
    QAVBLView* const botL;
    QAVBRView* const botR;
    QAVBottomView* const bottomVew;
    // The two routing panels, made in the layout step and owned as children only.
    QAVTMidView* topMiddleView() const { return tMidView_; }
    QAVBMidView* bottomMiddleView() const { return bMidView_; }

    // Chips for every crosspoint on in the stored routing map, and its stored level sent.
    void recoverLastBuildUI();
    // "entranceFileSuccesName": every loaded value to the interface and the panels.
    void entranceFileSucces();
    // "gridViewBtnIsOnName": a chip for the crosspoint {"row", "col"} (1-based).
    void gridViewBtnIsOn(const platform::Notification& notification);
    // The 1/6 s switch-state poll.
    void timerStateFired();
    // The 0.05 s meter copy.
    void timerFired();

    // The OTG status texts, as translation keys.
    static inline const QString kOtgConnectedText = QStringLiteral("OTG VARO:已连接");
    static inline const QString kOtgDisconnectedText = QStringLiteral("OTG VARO:未连接");

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The layout step: the panels in their stacking order, then the chips.
    virtual void layoutPanels();
    virtual void pushPreset();
    virtual void pollSwitchStates();
    virtual void copyMeterLevels();

private:
    void placePanels();
    // A chip for row and column (0-based), the index-th of the cell, shown in it.
    static void addRouteChip(int row, int column, int index, QWidget* cell);
    void pushMicGains();
    void pushOtgLevel();
    void pushSwitches();
    void pushHeadphoneLevel();
    void pushSampleRate();
    void clearChips();
    void rewriteRoutingRecords();

    QTimer* timer_;
    QTimer* stateTimer_;
    QAVTMidView* tMidView_ = nullptr;
    QAVBMidView* bMidView_ = nullptr;
};
