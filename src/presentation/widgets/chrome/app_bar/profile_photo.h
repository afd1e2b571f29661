#pragma once

// A player photo from the network, drawn clipped to a circle. Only an
// http(s) address is fetched (see profile_avatar_url.h); the reply is
// bounded in size, time and redirects, the picture in its dimensions, and
// it is decoded at the given size. Anything that fails reports Error, and
// the view shows its person icon instead.

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorvalis {

class ProfilePhoto : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int decodeSize READ decodeSize WRITE setDecodeSize NOTIFY decodeSizeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxSide = 2048;
    static constexpr int kMaxRedirects = 3;
    static constexpr int kTimeoutMs = 15'000;

    explicit ProfilePhoto(QQuickItem *parent = nullptr);
    ~ProfilePhoto() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    int decodeSize() const { return m_decodeSize; }
    void setDecodeSize(int size);
    Status status() const { return m_status; }
    QImage image() const { return m_image; }

    // Decodes a fetched body at the decode size; a null image when it is not
    // a picture or its dimensions are out of bounds.
    static QImage decode(const QByteArray &body, int decodeSize);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void decodeSizeChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setStatus(Status status);
    void onFinished(QNetworkReply *reply);
    QNetworkAccessManager *network();

    QUrl m_source;
    int m_decodeSize = 64;
    Status m_status = Status::Null;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
    QNetworkAccessManager *m_ownNetwork = nullptr;
};

} // namespace quorvalis
