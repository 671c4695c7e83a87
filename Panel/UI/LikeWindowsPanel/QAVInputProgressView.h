#pragma once
// The strip of one pair of routing sources (rows n and n + 1): the pair's title and
// editable name, a level bar per source and the two source tags that are dragged onto
// destinations, with a link button choosing whether a drag carries one source or the
// pair. A bar lights while the pointer is over a crosspoint or chip of its source; a
// tag is framed while its source has route chips on screen.
// The tags are handed out to the owners, who colour them: both headers come along.
#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/utiles/QAVSubDragView.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class InputLevelBar;
class QPushButton;
class XQLabel;
class XQTextField;
struct LevelGradient;
namespace platform {
struct Notification;
}

// Where the owner placed the strip; kept for the owner only.
enum class layoutType { TL, TR, BL, BR };

class QAVInputProgressView : public QWidget {
    Q_OBJECT
public:
    explicit QAVInputProgressView(QWidget* parent = nullptr);
    ~QAVInputProgressView() override;

    QString nameText;
    std::optional<layoutType> type;
    bool isHidenPro = false;

    // The number on the top tag; the bottom tag shows the next one.
    qint64 indexTitle() const { return indexTitle_; }
    void setIndexTitle(qint64 title);
    // Source row of the top tag (1-based); the bottom tag is the next row. Setting it
    // shows the pair's stored name, when there is one.
    qint64 actTopChannelIndex() const { return actTopChannelIndex_; }
    void setActTopChannelIndex(qint64 row);

    // Levels 0..1 of the two sources; nothing shows before the strip's first draw.
    void setTopLevel(double level);
    void setBotLevel(double level);
    // Dark bar borders and clear bars, for the playback strips.
    void resetBarStyle();

    XQLabel* topL() const { return topL_; }
    InputLevelBar* topView() const { return topView_; }
    QAVDragView* topBtn() const { return topBtn_; }
    XQTextField* botL() const { return botL_; }
    InputLevelBar* botView() const { return botView_; }
    QAVDragView* botBtn() const { return botBtn_; }
    QPushButton* linkBtn() const { return linkBtn_; }
    const LevelGradient* gradientOneLayer() const { return gradientOneLayer_.get(); }
    const LevelGradient* gradientTwoLayer() const { return gradientTwoLayer_.get(); }

    // The settings key of the pair's name: "channelRowName" + the bottom tag's row.
    QString nameKey() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupUI();
    void layoutSubviews();
    void observeNotifications();
    void installEditEndingMonitor();

    void mouseEnttedNoti(const platform::Notification& note);
    void mouseExitedNoti(const platform::Notification& note);
    void indexQuoteAddition(const platform::Notification& note);
    void indexQuoteSubtraction(const platform::Notification& note);
    void entranceFileSucces();
    void controlTextDidEndEditing();
    void nameDidChange(const QString& text);
    void showStoredName();
    void setBarBorder(std::optional<qint64> row, const std::optional<QColor>& color);
    void setTagBorder(std::optional<qint64> row, const std::optional<QColor>& color);
    // 0 for the row of the top source, 1 for the bottom one's, nothing for another row.
    std::optional<int> pairOfRow(std::optional<qint64> row) const;
    // The handle of the row, or null when the row is not one of this strip's.
    QAVDragView* tagOfRow(std::optional<qint64> row) const;
    void endEditOnPressOutsideName(const QPoint& globalPosition);
    static void setLevel(InputLevelBar* bar, const std::shared_ptr<LevelGradient>& gradient, double level);

    qint64 indexTitle_ = 0;
    qint64 actTopChannelIndex_ = 0;

    XQLabel* topL_;
    InputLevelBar* topView_;
    QAVDragView* topBtn_;
    std::shared_ptr<LevelGradient> gradientOneLayer_;
    XQTextField* botL_;
    InputLevelBar* botView_;
    QAVDragView* botBtn_;
    std::shared_ptr<LevelGradient> gradientTwoLayer_;
    QPushButton* linkBtn_;
};
