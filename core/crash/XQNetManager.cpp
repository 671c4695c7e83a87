/*
 * Posts a file and its text fields as one multipart form and passes a JSON answer on as a map.
 * uploadFile builds the body, starts the request and connects the reply's signals;
 * handleUploadResponse runs when the reply finishes and calls the success handler, the failure
 * handler or neither. All uploads share one network manager.
 */
#include "core/crash/XQNetManager.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

QNetworkAccessManager& networkManager() {
    // The manager is a child of the application object and is destroyed with it. The QPointer then
    // becomes null instead of dangling, and the next call makes a new manager.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QHttpPart formPart(const QString& disposition) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    return part;
}

// A fraction as the language's shortest round-trip form, always with a decimal point.
QString fractionText(double fraction) {
    QString text = QString::number(fraction, 'g', QLocale::FloatingPointShortest);
    // A complete upload gives 1, shown as 1.0; 0.5 stays as it is, and an exponent form such as
    // 1e-05 gets no suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

}  // namespace

// A reply is deleted after it finishes, which turns its pointer here null while the key stays.
// Test the pointer before using an entry.
QHash<QString, QPointer<QNetworkReply>>& XQNetManager::requestStore() {
    static QHash<QString, QPointer<QNetworkReply>> store;
    return store;
}

bool XQNetManager::appendFormParts(QHttpMultiPart* multiPart, const QUrl& fileUrl,
                                   const QString& name, const QVariantMap& fields,
                                   QString* error) {
    // Owned by the multipart, so the file stays open while the body is sent and is closed with it,
    // also on the early return.
    auto* file = new QFile(fileUrl.toLocalFile(), multiPart);
    if (!file->open(QIODevice::ReadOnly)) {
        if (error) *error = file->errorString();
        return false;
    }
    // The file is streamed from disk as the body is sent, whatever its size.
    QHttpPart filePart = formPart(
        QStringLiteral("form-data; name=\"%1\"; filename=\"file.txt\"").arg(name));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    filePart.setBodyDevice(file);
    multiPart->append(filePart);

    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) continue;
        QHttpPart textPart = formPart(QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        textPart.setBody(it.value().toString().toUtf8());
        multiPart->append(textPart);
    }
    return true;
}

void XQNetManager::uploadFile(const QString& url, const QUrl& fileUrl, const QString& name,
                              const QVariantMap& fields, SuccessHandler success,
                              FailureHandler failure) {
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QString error;
    if (!appendFormParts(multiPart, fileUrl, name, fields, &error)) {
        // No reply exists yet to own the body, so it is deleted by hand. The failure handler runs
        // here before uploadFile returns, not later from a signal.
        delete multiPart;
        if (failure) failure(error);
        return;
    }
    QNetworkRequest request{QUrl(url)};
    QNetworkReply* reply = networkManager().post(request, multiPart);
    // post() does not take ownership of the body, which must outlive the transfer; as a child of
    // the reply it is deleted together with it.
    multiPart->setParent(reply);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, &XQNetManager::printUploadProgress);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, success = std::move(success), failure = std::move(failure)] {
                         handleUploadResponse(reply, success, failure);
                         // Deferred, because the reply is still emitting its finished signal at
                         // this point.
                         reply->deleteLater();
                     });
    requestStore().insert(url, reply);
}

void XQNetManager::printUploadProgress(qint64 bytesSent, qint64 bytesTotal) {
    // Qt reports a total of 0 or -1 while the size is not known yet: no fraction then.
    if (bytesTotal <= 0) return;
    // Converted before dividing: 512 of 2048 bytes gives 0.25, where integer division would give
    // 0.
    const double fraction = static_cast<double>(bytesSent) / static_cast<double>(bytesTotal);
    platform::log::printLine(QStringLiteral("Upload Progress: ") + fractionText(fraction));
}

void XQNetManager::handleUploadResponse(QNetworkReply* reply, const SuccessHandler& success,
                                        const FailureHandler& failure) {
    // Any HTTP status is a data response; only a missing reply or an empty body fails.
    const bool gotStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QByteArray body = gotStatus ? reply->readAll() : QByteArray();
    if (!gotStatus || body.isEmpty()) {
        if (failure) {
            failure(gotStatus ? QStringLiteral("the reply has no body") : reply->errorString());
        }
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !(document.isObject() || document.isArray())) {
        return;
    }
    platform::log::printLine(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
    // The success handling needs a dictionary: a top-level array is shown and dropped.
    if (document.isObject() && success) success(document.object().toVariantMap());
}
