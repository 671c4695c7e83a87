/*
 * Lets one instance run per session by claiming a name on the session bus. A later start finds the
 * name taken, calls reopen on the running instance over D-Bus and reports handedOver. In the first
 * instance ReopenService receives that call and passes it to the delegate.
 */
#include "Panel/app/SingleInstance.h"

#include "Panel/app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/session/SessionBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QWidget>

namespace shell {

namespace {

class ReopenService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QAV.Application")
public:
    explicit ReopenService(AppDelegate& delegate) : QObject(&delegate), delegate_(&delegate) {}

public Q_SLOTS:
    void reopen() {
        if (!delegate_) return;
        // A window behind others or minimised counts as not visible to the user.
        const QWidget* active = QApplication::activeWindow();
        // With another program in front there is no active window, so this is false and the
        // delegate raises its windows.
        const bool visibleToUser = active && active->isVisible() && !active->isMinimized();
        delegate_->applicationShouldHandleReopen(visibleToUser);
    }

private:
    QPointer<AppDelegate> delegate_;
};

bool askToReopen(const QString& identifier) {
    QDBusMessage call = QDBusMessage::createMethodCall(identifier, QString::fromLatin1(kReopenObjectPath),
                                                       QString::fromLatin1(kReopenInterface),
                                                       QStringLiteral("reopen"));
    // Blocks for at most 5000 ms; an error reply or a timeout counts as not answered.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

InstanceRole claimSingleInstance(const QString& identifier) {
    if (!platform::session::sessionBusAvailable()) return InstanceRole::first;
    if (platform::session::claimName(identifier)) return InstanceRole::first;
    // The claim failed although nobody owns the name, so no other instance is running and this one
    // starts normally.
    if (!platform::session::isNameOwned(identifier)) return InstanceRole::first;
    if (!askToReopen(identifier)) {
        platform::log::printLine(QStringLiteral("Plovik_Controller is already running"));
    }
    // Returned even when the running instance did not answer: the caller still exits, with the
    // printed line as the only sign.
    return InstanceRole::handedOver;
}

void serveReopen(AppDelegate& delegate) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The service is a child of the delegate and is deleted with it.
    bus.registerObject(QString::fromLatin1(kReopenObjectPath), new ReopenService(delegate),
                       QDBusConnection::ExportAllSlots);
}

}  // namespace shell

#include "SingleInstance.moc"
