/*
 * Grabs a source item into an image, blurs it and paints it stretched over this item. Source, size
 * and sigma changes all go through refresh(), which restarts a short timer; when it fires, an
 * asynchronous grab starts, and its result replaces the image. Until a new picture is ready the
 * old one stays on screen.
 */
#include "presentation/screens/game_analysis/blurred_snapshot.h"

#include "core/theme/blurred_path.h"

#include <QPainter>
#include <QQuickItemGrabResult>

namespace quorvalis {

namespace {

// A picture this large in either direction is not worth blurring: the
// backdrop is never legible, so a smaller one scaled up serves.
constexpr int kMaxSide = 2048;

} // namespace

BlurredSnapshot::BlurredSnapshot(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(120);
    connect(&m_settle, &QTimer::timeout, this, &BlurredSnapshot::grab);
}

BlurredSnapshot::~BlurredSnapshot() = default;

void BlurredSnapshot::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    // Otherwise the former source would go on triggering grabs when it is resized.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &QQuickItem::widthChanged, this, &BlurredSnapshot::refresh);
        connect(m_source, &QQuickItem::heightChanged, this, &BlurredSnapshot::refresh);
    }
    Q_EMIT sourceChanged();
    refresh();
}

void BlurredSnapshot::setSigma(qreal sigma)
{
    if (qFuzzyCompare(m_sigma, sigma))
        return;
    m_sigma = sigma;
    Q_EMIT sigmaChanged();
    refresh();
}

void BlurredSnapshot::refresh()
{
    m_settle.start();
}

void BlurredSnapshot::grab()
{
    if (!m_source || !m_source->window() || m_source->width() <= 0 || m_source->height() <= 0)
        return;
    QSize size = QSizeF(m_source->width(), m_source->height()).toSize();
    // Each side is limited on its own: 4000 x 1000 becomes 2048 x 1000. paint() stretches the
    // picture over the whole item, which undoes the change of proportions.
    size = size.boundedTo(QSize(kMaxSide, kMaxSide));
    m_pending = m_source->grabToImage(size);
    if (!m_pending)
        return;
    const QPointer<BlurredSnapshot> self(this);
    const QQuickItemGrabResult *result = m_pending.data();
    connect(result, &QQuickItemGrabResult::ready, this, [self, result] {
        // A later grab replaces m_pending, so a result that is no longer the pending one is
        // outdated and ignored.
        if (!self || self->m_pending.data() != result)
            return;
        QImage image = result->image();
        self->m_pending.reset();
        if (image.isNull())
            return;
        BlurredPath::blur(image, self->m_sigma);
        // Readiness changes with the first picture; later ones just repaint.
        const bool wasReady = self->ready();
        self->m_image = std::move(image);
        self->update();
        if (!wasReady)
            Q_EMIT self->readyChanged();
    });
}

void BlurredSnapshot::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}

} // namespace quorvalis
