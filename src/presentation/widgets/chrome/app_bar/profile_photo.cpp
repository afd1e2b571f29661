/*
 * Downloads a profile photo, decodes it to a small size and paints it as a circle. A change of
 * source or decode size leads to load(), which drops the old reply and image and starts a request;
 * onFinished() then decodes the body and sets the status. Limits on address, redirects, time,
 * bytes and picture sides apply along the way, and failing one ends in Error. The reply in m_reply
 * is the current one, and a result from any other is ignored.
 */
#include "presentation/widgets/chrome/app_bar/profile_photo.h"

#include "presentation/widgets/chrome/app_bar/profile_avatar_url.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

namespace quorvalis {

ProfilePhoto::ProfilePhoto(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

ProfilePhoto::~ProfilePhoto()
{
    if (m_reply)
        m_reply->abort();
}

void ProfilePhoto::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // Before completion the value is only stored; componentComplete() does the first load with
    // both properties set.
    if (isComponentComplete())
        load();
}

void ProfilePhoto::setDecodeSize(int size)
{
    if (size == m_decodeSize)
        return;
    // The downloaded bytes are not kept, so a new decode size fetches the photo again.
    m_decodeSize = size;
    Q_EMIT decodeSizeChanged();
    if (isComponentComplete())
        load();
}

void ProfilePhoto::componentComplete()
{
    // The base class goes first, since it marks the item complete, which the setters check.
    QQuickPaintedItem::componentComplete();
    load();
}

void ProfilePhoto::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

QNetworkAccessManager *ProfilePhoto::network()
{
    // The engine's manager is preferred. An item without an engine makes its own once and keeps it
    // as a child.
    if (QQmlEngine *engine = qmlEngine(this); engine && engine->networkAccessManager())
        return engine->networkAccessManager();
    if (!m_ownNetwork)
        m_ownNetwork = new QNetworkAccessManager(this);
    return m_ownNetwork;
}

void ProfilePhoto::load()
{
    if (m_reply) {
        // Disconnected before the abort, because abort() emits finished() and onFinished() would
        // report an error for a photo nobody wants any more.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Cleared at once, so the previous photo is not shown while the next one loads.
    m_image = QImage();
    update();
    // The address is checked again here, so no caller can hand a local path.
    const QUrl url = avatar::photoUrlFor(m_source.toString());
    if (url.isEmpty()) {
        // Null means no photo was asked for; Error also covers an address the filter refused,
        // Steam's default avatar included.
        setStatus(m_source.isEmpty() ? Status::Null : Status::Error);
        return;
    }
    setStatus(Status::Loading);
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = network()->get(request);
    m_reply = reply;
    // A redirect to another scheme stops the request. Like the two limits below, it aborts the
    // reply, which then reaches onFinished() as an error.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &to) {
        const QString scheme = to.scheme().toLower();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            reply->abort();
    });
    // A declared length over the limit ends the download before the body is fetched.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBytes)
            reply->abort();
    });
    // The length header can be absent or wrong, so the bytes that really arrive are counted too.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void ProfilePhoto::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply that is no longer current is still deleted above, but must not touch the image or
    // status.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString scheme = reply->url().scheme().toLower();
    // Only a plain 200 counts, so an empty 204 is an error as well. The scheme is read from the
    // reply's final address, after redirects.
    if (reply->error() != QNetworkReply::NoError || status != 200
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        setStatus(Status::Error);
        return;
    }
    // One byte more than allowed is requested, which tells a body exactly at the limit from one
    // above it.
    const QByteArray body = reply->read(kMaxBytes + 1);
    if (body.size() > kMaxBytes) {
        setStatus(Status::Error);
        return;
    }
    m_image = decode(body, m_decodeSize);
    update();
    // Bytes that arrived intact can still fail to decode, which leaves a null image and gives
    // Error.
    setStatus(m_image.isNull() ? Status::Error : Status::Ready);
}

QImage ProfilePhoto::decode(const QByteArray &body, int decodeSize)
{
    if (body.isEmpty() || body.size() > kMaxBytes || decodeSize < 1)
        return {};
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the image header, before any pixels are decoded, so a small file that
    // declares huge sides is refused without allocating its memory. A format that can't tell its
    // size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    // Decoded so that it covers a square of the decode size.
    reader.setScaledSize(size.scaled(decodeSize, decodeSize, Qt::KeepAspectRatioByExpanding));
    // With a decode size of 64, a 400 by 200 picture is read at 128 by 64: the shorter side fits
    // and the longer one runs over.
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The raster painter draws this format without converting it on every paint.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void ProfilePhoto::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF box = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(box);
    // The clip cuts off whatever reaches past the circle, so the picture itself needs no cropping.
    painter->setClipPath(circle);
    // Scaled to cover the box and centred: a 128 by 64 image in a 40 by 40 box becomes 80 by 40
    // and starts at x -20.
    const QSizeF cover = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        box.center().x() - cover.width() / 2, box.center().y() - cover.height() / 2, cover.width(), cover.height());
    painter->drawImage(target, m_image);
}

} // namespace quorvalis
