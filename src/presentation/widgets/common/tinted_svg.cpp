/*
 * Paints an SVG file as a single-colour picture, with an optional blur. Changes of source, colour,
 * sigma, width or height lead to invalidate(), which renders a new image into the cache and
 * requests a repaint; paint() only copies that image.
 */
#include "presentation/widgets/common/tinted_svg.h"

#include "core/theme/blurred_path.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace quorvalis {

namespace {

QString localFile(const QUrl &url)
{
    // QFile-style resource paths start with a colon, so qrc:/icons/a.svg becomes :/icons/a.svg.
    if (url.scheme() == QLatin1String("qrc"))
        return u':' + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.toString();
}

} // namespace

TintedSvg::TintedSvg(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &TintedSvg::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &TintedSvg::invalidate);
}

QImage TintedSvg::render(const QString &file, QSize size, const QColor &colour, qreal sigma, bool *ok)
{
    QSvgRenderer renderer(file);
    // Reported before the size checks, so a good file counts as valid even when the item is too
    // small to draw it.
    if (ok)
        *ok = renderer.isValid();
    if (!renderer.isValid() || size.isEmpty())
        return {};
    const int margin = reachFor(sigma);
    // The margin is taken from both sides: with a reach of 10, an item 20 wide has no room left
    // for the picture.
    if (size.width() <= 2 * margin || size.height() <= 2 * margin)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin));
    // Source-in keeps the alpha already drawn and replaces its colour, so the SVG's own colours do
    // not matter.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
    // The painter must release the image before the blur works on its pixels.
    p.end();
    if (sigma > 0)
        BlurredPath::blur(image, sigma);
    return image;
}

void TintedSvg::setSource(const QUrl &v)
{
    if (m_source == v)
        return;
    m_source = v;
    invalidate();
}

void TintedSvg::setColor(const QColor &v)
{
    if (m_color == v)
        return;
    m_color = v;
    invalidate();
}

void TintedSvg::setBlurSigma(qreal v)
{
    if (m_blurSigma == v)
        return;
    m_blurSigma = v;
    invalidate();
}

void TintedSvg::invalidate()
{
    m_cache = {};
    bool ok = false;
    // Fractional sizes round up, so 10.2 wide gives 11 pixels. With no source or no area, valid
    // becomes false and nothing is painted.
    if (!m_source.isEmpty() && width() > 0 && height() > 0)
        m_cache = render(localFile(m_source), QSize(qCeil(width()), qCeil(height())), m_color, m_blurSigma, &ok);
    m_valid = ok;
    Q_EMIT svgChanged();
    update();
}

int TintedSvg::reachFor(qreal sigma)
{
    return sigma > 0 ? BlurredPath::reach(sigma) : 0;
}

void TintedSvg::paint(QPainter *painter)
{
    if (!m_cache.isNull())
        painter->drawImage(QPointF(0, 0), m_cache);
}

} // namespace quorvalis
