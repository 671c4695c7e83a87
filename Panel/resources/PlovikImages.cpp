#include "Panel/resources/PlovikImages.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>
#include <unordered_map>

// The resources live in a static library: register them before the first look-up, or
// the linker's dropped initialiser leaves ":/images" empty.
static void registerPlovikImages()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)registered;
}

QString plovikImagePath(const QString& name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

bool hasPlovikImage(const QString& name)
{
    registerPlovikImages();
    return QFile::exists(plovikImagePath(name));
}

// Each image is read and parsed once per thread that paints it: knobs and crosspoints
// paint theirs at every repaint, and the artwork never changes while the program runs.
static QSvgRenderer& rendererFor(const QString& name)
{
    thread_local std::unordered_map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    std::unique_ptr<QSvgRenderer>& renderer = renderers[name];
    if (!renderer) {
        registerPlovikImages();
        renderer = std::make_unique<QSvgRenderer>(plovikImagePath(name));
        renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
    }
    return *renderer;
}

bool paintPlovikImage(QPainter& painter, const QString& name, const QRectF& target)
{
    QSvgRenderer& renderer = rendererFor(name);
    if (!renderer.isValid())
        return false;
    renderer.render(&painter, target);
    return true;
}

QPixmap plovikImage(const QString& name, QSize size, qreal devicePixelRatio)
{
    if (!hasPlovikImage(name) || size.isEmpty())
        return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!paintPlovikImage(painter, name, QRectF(QPointF(0, 0), QSizeF(size))))
        return {};
    return pixmap;
}
