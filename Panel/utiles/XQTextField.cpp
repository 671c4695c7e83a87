#include "Panel/utiles/XQTextField.h"

#include <QPainter>
#include <QProxyStyle>

namespace {

// Hides the line edit's own caret, drawn in the text colour; the field draws a white
// one in its place.
class NoCaretStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

XQTextField::XQTextField(QWidget* parent) : QLineEdit(parent), caretColor_(palette().color(QPalette::Text))
{
    auto* style = new NoCaretStyle();
    style->setParent(this);
    setStyle(style);
    // User edits only: text set by the owner is not an edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (textDidChange)
            textDidChange(text);
    });
}

void XQTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    caretColor_ = Qt::white;
}

void XQTextField::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (hasFocus())
        selectAll();
}

void XQTextField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (hasFocus() && !isReadOnly() && !hasSelectedText()) {
        QPainter painter(this);
        const QRect caret = cursorRect();
        const int x = caret.center().x();
        painter.fillRect(QRect(x, caret.top(), 1, caret.height()), caretColor_);
    }
    // Drawn once, the field takes edits, even when it was made read-only.
    setReadOnly(false);
}
