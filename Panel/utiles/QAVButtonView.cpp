/*
 * Keeps a checkable button and the colour painted behind it in step. A click toggles the button
 * first, then recolours the view and tells selectHandler; setState drives the button from the
 * owner's side without that report. The hover handlers change the colour only while the button is
 * off, so an on switch keeps its red under the pointer.
 */
#include "Panel/utiles/QAVButtonView.h"

#include "Panel/utiles/SharedColors.h"
#include "Panel/utiles/SystemLook.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QColor QAVButtonView::offColor()
{
    return QColor(64, 64, 64);
}

QColor QAVButtonView::hoverColor()
{
    QColor color(230, 150, 162);
    color.setAlphaF(0.7f);
    return color;
}

QColor QAVButtonView::onColor()
{
    QColor color(255, 0, 0);
    color.setAlphaF(0.6f);
    return color;
}

QAVButtonView::QAVButtonView(QWidget* parent) : QWidget(parent), button_(new QPushButton(this))
{
    button_->setCheckable(true);
    button_->setChecked(false);
    button_->setFlat(true);
    button_->setFont(systemFont(10));
    button_->setFocusPolicy(Qt::NoFocus);
    // The button draws only its one-point border and title; the view's background
    // behind it carries the state.
    button_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1;"
                                          " color: %2; padding: 0px; }")
                               .arg(buttonBorderColor().name(), lightTextColor().name()));
    // Unlike toggled, clicked is not emitted by setChecked, so setState cannot call selectHandler
    // and loop back to the owner.
    connect(button_, &QPushButton::clicked, this, &QAVButtonView::buttonClick);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button_);
    setBackground(offColor());
}

void QAVButtonView::setTitleText(const QString& text)
{
    titleText_ = text;
    button_->setText(text);
}

void QAVButtonView::setState(int state)
{
    state_ = state;
    // Any nonzero number means on: 2 checks the button, while state() still returns 2.
    button_->setChecked(state != 0);
    setBackground(button_->isChecked() ? onColor() : offColor());
}

void QAVButtonView::buttonClick(bool checked)
{
    // After a click that switches off, the pointer is normally still over the view, hence the
    // hover colour. It is set before the handler runs, so a colour the owner sets there stays.
    setBackground(checked ? onColor() : hoverColor());
    if (selectHandler)
        selectHandler(checked);
}

void QAVButtonView::enterEvent(QEnterEvent*)
{
    if (!button_->isChecked())
        setBackground(hoverColor());
}

void QAVButtonView::leaveEvent(QEvent*)
{
    if (!button_->isChecked())
        setBackground(offColor());
}

void QAVButtonView::setBackground(const QColor& color)
{
    background_ = color;
    update();
}

void QAVButtonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
}
