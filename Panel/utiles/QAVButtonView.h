#pragma once
// The panels' small on/off switch: a borderless toggle button filling the view, whose
// state shows in the view's background (red on, dark gray off, pink while the pointer
// is over an off switch). Every click is reported to the owner.
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

class QAVButtonView : public QWidget {
    Q_OBJECT
public:
    explicit QAVButtonView(QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }

    // Told the new state after each click: true for on.
    std::function<void(bool)> selectHandler;

    QString titleText() const { return titleText_; }
    void setTitleText(const QString& text);

    // The state the owner last set (0 off, 1 on); a click does not change it.
    std::optional<int> state() const { return state_; }
    // Forces the button to the state without telling selectHandler.
    void setState(int state);

    QColor backgroundColor() const { return background_; }
    // An owner's own background until the state, a click or the pointer changes it.
    void setBackgroundColor(const QColor& color) { setBackground(color); }

    static QColor offColor();
    static QColor hoverColor();
    static QColor onColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buttonClick(bool checked);
    void setBackground(const QColor& color);

    QPushButton* button_;
    QString titleText_;
    std::optional<int> state_;
    QColor background_;
};
