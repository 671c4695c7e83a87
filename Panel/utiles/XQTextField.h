#pragma once
// The editable channel-name field: white caret, whole text selected by a click, and
// every edit reported with the whole new text.
#include <QLineEdit>

#include <functional>

class XQTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit XQTextField(QWidget* parent = nullptr);

    std::function<void(const QString&)> textDidChange;

    // The caret's colour: white while the field is being edited.
    QColor caretColor() const { return caretColor_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor caretColor_;
};
