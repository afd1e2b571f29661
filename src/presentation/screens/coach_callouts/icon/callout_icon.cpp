/*
 * Draws icons by name and colour and serves them to QML as images. CalloutIconSource builds a URL
 * holding both values, and the provider splits the id again and calls render. That function
 * prefers a built-in outline, falls back to a font ligature, and leaves the square transparent for
 * a name that fits neither. The encoding in url and the parsing in requestImage must stay in step.
 */
#include "presentation/screens/coach_callouts/icon/callout_icon.h"

#include "core/theme/font_registry.h"

#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace quorvalis {

namespace {

constexpr std::array kOutlines = std::to_array<CalloutIconOutline>({
#include "callout_icon_outlines.inc"
});

constexpr auto kOutlinedSuffix = QStringView(u"_outlined");
constexpr qsizetype kMaxNameLength = 64;

// Icon font ligature names: lower-case words joined by underscores.
bool isPlainName(QStringView name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

void tint(QImage &image, const QColor &colour)
{
    // SourceIn keeps the alpha already in the image and replaces the colour, so a half-covered
    // edge pixel becomes the new colour at half strength.
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
}

} // namespace

namespace callout_icon {

std::span<const CalloutIconOutline> outlines()
{
    return kOutlines;
}

const CalloutIconOutline *outlineFor(QStringView name)
{
    // Only this local view is shortened, so "alarm_outlined" is looked up as "alarm" while the
    // font fallback in render still gets the full name.
    if (name.endsWith(kOutlinedSuffix))
        name.chop(kOutlinedSuffix.size());
    for (const CalloutIconOutline &outline : kOutlines) {
        if (name == QLatin1String(outline.name))
            return &outline;
    }
    return nullptr;
}

QByteArray svgDocument(const CalloutIconOutline &outline)
{
    // The scale applies first and the translation second: y = 0 lands at 512, the bottom, and y =
    // 512 lands at 0.
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 512 512\">"
                             "<path transform=\"translate(0,512) scale(1,-1)\" d=\"")
        + outline.path + QByteArrayLiteral("\"/></svg>");
}

QImage render(QStringView name, int pixels, const QColor &colour)
{
    // A size of zero or less becomes 1, so the image is never created with an empty size.
    pixels = std::clamp(pixels, 1, kMaxPixels);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (const CalloutIconOutline *outline = outlineFor(name)) {
        QSvgRenderer renderer(svgDocument(*outline));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, pixels, pixels));
        // An image takes one active painter at a time, so this one must end before tint opens its
        // own.
        p.end();
        tint(image, colour);
        return image;
    }
    if (!isPlainName(name))
        return image;
    // The font draws a whole icon for its name as one ligature glyph.
    QFont font = FontRegistry::fontFor(FontFamily::MaterialIcons, 400);
    font.setPixelSize(pixels);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, name.toString());
    return image;
}

QString imageId(const QString &name, const QColor &colour)
{
    return name + QStringLiteral("?c=") + colour.name(QColor::HexArgb);
}

} // namespace callout_icon

CalloutIconProvider::CalloutIconProvider() : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage CalloutIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype query = id.indexOf(u'?');
    const QString name = query < 0 ? id : id.left(query);
    // White remains when the id has no colour or one that does not parse.
    QColor colour(Qt::white);
    if (query >= 0) {
        const QColor given(QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded));
        if (given.isValid())
            colour = given;
    }
    // The icon is square, so the larger side decides: 0 by 48 gives 48 pixels. An unset size has
    // no positive side and takes the default.
    int pixels = std::max(requestedSize.width(), requestedSize.height());
    if (pixels <= 0)
        pixels = callout_icon::kDefaultPixels;
    const QImage image = callout_icon::render(name, pixels, colour);
    if (size)
        *size = image.size();
    return image;
}

CalloutIconSource *CalloutIconSource::create(QQmlEngine *engine, QJSEngine *)
{
    const QString id = QString::fromLatin1(callout_icon::kProviderId);
    // The engine takes ownership of the provider, and the lookup first keeps an installed one from
    // being replaced.
    if (engine && !engine->imageProvider(id))
        engine->addImageProvider(id, new CalloutIconProvider);
    return new CalloutIconSource;
}

QString CalloutIconSource::url(const QString &name, const QColor &colour) const
{
    // The colour's '#' must not start a fragment.
    return QStringLiteral("image://") + QLatin1String(callout_icon::kProviderId) + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(callout_icon::imageId(name, colour), "?=_"));
}

} // namespace quorvalis
