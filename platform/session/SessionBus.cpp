/*
 * Puts identifiers and notifications on the session bus: a claimed name marks a running program,
 * and a notification is a signal on one fixed path and interface. Observers subscribe by sender
 * name as well as signal name, so a process has to own the name it passes as the object before it
 * posts. Without a bus connection each function returns false.
 */
#include "platform/session/SessionBus.h"

#include "BuildSettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace platform::session {
namespace {

// Receives the signal for one observer; Qt delivers it with the message so the
// object can be compared.
class NoticeReceiver : public QObject {
    Q_OBJECT
public:
    NoticeReceiver(QString object, std::function<void()> handler, QObject* parent)
        : QObject(parent), object_(std::move(object)), handler_(std::move(handler)) {}

public Q_SLOTS:
    // The SLOT() string in observeDistributedNotification names this slot and its argument type,
    // and Qt matches them at run time, so both have to change together.
    void onNotice(const QString& object) {
        if (object == object_ && handler_) handler_();
    }

private:
    QString object_;
    std::function<void()> handler_;
};

}  // namespace

bool sessionBusAvailable() { return QDBusConnection::sessionBus().isConnected(); }

bool claimName(const QString& identifier) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    // Without queueing the answer is final: the name is held now or the claim has failed.
    const auto reply = bus.interface()->registerService(
        identifier, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool isNameOwned(const QString& identifier) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const auto reply = bus.interface()->isServiceRegistered(identifier);
    return reply.isValid() && reply.value();
}

bool postDistributedNotification(const QString& name, const QString& object) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kNotificationPath),
                                                     QString::fromLatin1(kNotificationInterface), name);
    signal << object;
    // True means the message was queued for sending, not that an observer got it.
    return bus.send(signal);
}

bool observeDistributedNotification(const QString& name, const QString& object,
                                    QObject* context, std::function<void()> handler) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // As a child of context the receiver is deleted with it, and Qt then drops the signal
    // connection.
    auto* receiver = new NoticeReceiver(object, std::move(handler), context);
    // Naming the object as the service makes the bus deliver only signals whose sender
    // currently owns that name.
    return bus.connect(object, QString::fromLatin1(kNotificationPath),
                       QString::fromLatin1(kNotificationInterface), name, receiver,
                       SLOT(onNotice(QString)));
}

bool postLauncherTerminateNotice() {
    const QString bundleId = QString::fromUtf8(build::bundleId);
    // The claim has to precede the signal, since observers accept it only from the holder of
    // bundleId.
    if (!isNameOwned(bundleId)) claimName(bundleId);
    return postDistributedNotification(QString::fromLatin1(kTerminateLauncherNotice), bundleId);
}

}  // namespace platform::session

#include "SessionBus.moc"
