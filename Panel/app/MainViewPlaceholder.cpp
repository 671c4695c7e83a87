/*
 * Shows the bound interface's details as centred lines on a dark background. The text is read from
 * QAVShareHelper on construction, on every show and on each "initFinish" notification, so nothing
 * has to be passed in.
 */
#include "Panel/app/MainViewPlaceholder.h"

#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"

#include <QLabel>
#include <QVBoxLayout>

MainViewPlaceholder::MainViewPlaceholder(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("mainViewPlaceholder"));
    // A plain child widget does not paint its own background; this makes Qt fill it with the
    // Window colour set below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(18, 17, 24));
    palette.setColor(QPalette::WindowText, QColor(224, 223, 223));
    setPalette(palette);
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    // The identity is filled in by the USB attach; refresh whenever a binding ends.
    platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("initFinish"), [this](const platform::Notification&) { refresh(); }, this);
    refresh();
}

// The observer captures this, so it must be removed before the widget is gone.
MainViewPlaceholder::~MainViewPlaceholder() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

QString MainViewPlaceholder::text() const { return label_->text(); }

void MainViewPlaceholder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void MainViewPlaceholder::refresh() {
    const auto& shared = QAVShareHelper::shared();
    // Only the name has a fallback; other empty values give no line. A name and a rate alone make
    // two lines.
    QStringList lines{shared.deviceName.isEmpty() ? QStringLiteral("Plovik") : shared.deviceName};
    if (!shared.deviceSn.isEmpty()) lines << shared.deviceSn;
    if (!shared.deviceVersion.isEmpty()) lines << shared.deviceVersion;
    if (!shared.sampleRate.isEmpty()) lines << shared.sampleRate;
    label_->setText(lines.join(QLatin1Char('\n')));
}
