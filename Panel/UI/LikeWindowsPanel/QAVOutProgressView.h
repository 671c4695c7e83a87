#pragma once
// The meter column of one stereo destination pair: a title set by the owner, a name
// field the user may edit (stored under "channelName" + the pair's second column), and
// two level bars, the upper for the pair's odd destination column and the lower for
// the even one. A bar's border lights while the pointer is over a route chip or a
// crosspoint of its column.
#include "platform/foundation/NotificationCenter.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class LevelBarView;
class XQLabel;
class XQTextField;

class QAVOutProgressView : public QWidget {
    Q_OBJECT
public:
    explicit QAVOutProgressView(QWidget* parent = nullptr);
    ~QAVOutProgressView() override;

    // The title as the owner set it; kept for the owner, not shown by itself.
    QString nameText() const { return nameText_; }
    void setNameText(const QString& text) { nameText_ = text; }

    // 1-based destination column of the upper bar; the lower bar is the next column.
    // Setting it shows the name stored for the pair, when there is one.
    qint64 actTopChannelIndex() const { return actTopChannelIndex_; }
    void setActTopChannelIndex(qint64 index);

    XQLabel* topL() const { return topL_; }
    XQTextField* botL() const { return botL_; }
    LevelBarView* topView() const { return topView_; }
    LevelBarView* botView() const { return botView_; }

    // The key the column's name is stored under.
    static QString channelNameKey(qint64 actTopChannelIndex);

    void reloadChannelName();
    void setTopLevel(double x);
    void setBottomLevel(double x);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupSubviews();
    void layoutSubviews();
    void resetBarGradients();
    void showStoredName(qint64 actTopChannelIndex);
    void channelNameChanged(const QString& text);
    void endNameEditing();
    void highlightColumn(const platform::Notification& notification, const QColor& color);

    QString nameText_;
    qint64 actTopChannelIndex_ = 0;
    XQLabel* topL_;
    LevelBarView* topView_;
    XQTextField* botL_;
    LevelBarView* botView_;
    std::vector<platform::NotificationCenter::Token> observers_;
};
