#include "Panel/UI/QAVUnconnectedView.h"

#include "Panel/resources/PlovikImages.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/SharedColors.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"

#include <QEvent>
#include <QPainter>

namespace {

// Draws one of the program's images stretched over its bounds, sharp at any scale.
class ImageView : public QWidget {
public:
    ImageView(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPlovikImage(painter, name_, QRectF(rect()));
    }

private:
    QString name_;
};

}  // namespace

QAVUnconnectedView::QAVUnconnectedView(QWidget* parent)
    : QWidget(parent), label_(new XQLabel()), container_(new QWidget(this)),
      imageView_(new ImageView(QStringLiteral("shebeiweilianjie"), container_))
{
    label_->setParent(container_);
    label_->setText(translations::localized("当前设备未连接，请连接设备后使用！"));
    label_->setFont(systemFont(20));
    label_->setTextColor(colorFromHex(QStringLiteral("#d81e06")).value_or(Qt::red));
    // A new text changes the message's natural size: the box asks for a new layout
    // while shown, and is laid out again whenever it is shown.
    container_->installEventFilter(this);
    layoutContent();
}

bool QAVUnconnectedView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == container_ && event->type() == QEvent::LayoutRequest)
        layoutContent();
    return QWidget::eventFilter(watched, event);
}

void QAVUnconnectedView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(53, 57, 61));
}

void QAVUnconnectedView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void QAVUnconnectedView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutContent();
}

void QAVUnconnectedView::layoutContent()
{
    // Centre to centre; half points are rounded down, as whole pixels must be.
    const QSize box(500, 300);
    container_->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2,
                            box.width(), box.height());
    const int imageSide = 200;
    imageView_->setGeometry((box.width() - imageSide) / 2, 10, imageSide, imageSide);
    label_->adjustSize();
    label_->move((box.width() - label_->width()) / 2, imageView_->geometry().bottom() + 1 + 10);
}
