#pragma once

#include "support/fake_backend/fake_backend_role.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <deque>

namespace quorvalis::test {

// The diagnostics upload: POST "/diagnostics/upload" as multipart form data.
// Each upload answered 200 is unpacked into "<uploads>/<ticket>/": the
// metadata as "metadata.json" and every file part gunzipped under its field
// name. Answers follow the script (200 once it is empty); a body above the
// size limit is answered 413.
class DiagnosticsRole final : public FakeBackendRole
{
public:
    struct Answer
    {
        int status = 200;
        // A 200 whose receipt lacks "received_at".
        bool omitReceivedAt = false;
        QByteArray body;
    };
    struct Part
    {
        QString name;
        QString fileName;
        QByteArray content; // gunzipped for file parts
    };
    struct Upload
    {
        QByteArray apiKey;
        QByteArray contentType;
        QList<Part> parts;
        bool partsReadable = true;
    };

    // `uploadsDir` empty: the QUORVALIS_FAKE_BACKEND_UPLOADS environment
    // value, else a folder in the temporary directory.
    explicit DiagnosticsRole(QString uploadsDir = {});

    QString name() const override { return QStringLiteral("diagnostics"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    QString uploadsDir() const { return m_uploadsDir; }
    void script(std::initializer_list<Answer> answers);
    void setMaxUploadBytes(qint64 bytes) { m_maxBytes = bytes; }
    // Every request that reached the route, in order.
    const QList<Upload> &uploads() const { return m_uploads; }

    // The parts of a multipart body, file parts gunzipped; false when the
    // framing or a gzip stream is broken.
    static bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<Part> *parts);

private:
    QString m_uploadsDir;
    std::deque<Answer> m_script;
    qint64 m_maxBytes = 64 * 1024 * 1024;
    QList<Upload> m_uploads;
    int m_tickets = 0;
};

} // namespace quorvalis::test
