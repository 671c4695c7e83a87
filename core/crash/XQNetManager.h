#pragma once
// Multipart uploads to the report server. Replies are handled on the main thread; a
// reply counts as a data response whatever its HTTP status.
#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QHttpMultiPart;

class XQNetManager {
public:
    using SuccessHandler = std::function<void(const QVariantMap& reply)>;
    using FailureHandler = std::function<void(const QString& error)>;

    XQNetManager() = delete;

    // URL text -> the live upload request; an upload replaces the entry for its URL.
    static QHash<QString, QPointer<QNetworkReply>>& requestStore();

    // Starts the upload and returns at once.
    static void uploadFile(const QString& url, const QUrl& fileUrl, const QString& name,
                           const QVariantMap& fields, SuccessHandler success,
                           FailureHandler failure);

    // The file part first ("file.txt", text/plain), then one part per text field.
    // False with a reason when the file cannot be opened.
    static bool appendFormParts(QHttpMultiPart* multiPart, const QUrl& fileUrl,
                                const QString& name, const QVariantMap& fields, QString* error);

    static void printUploadProgress(qint64 bytesSent, qint64 bytesTotal);

    static void handleUploadResponse(QNetworkReply* reply, const SuccessHandler& success,
                                     const FailureHandler& failure);
};
