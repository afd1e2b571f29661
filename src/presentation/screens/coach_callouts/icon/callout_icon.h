#pragma once

// The editor's icons. A fixed set is drawn from outlines kept here (a
// 512-unit square, y up, as glyphs are drawn), tinted source-in, so the
// icons the editor and the app bar use look the same on every machine; any
// other icon is the icon font's glyph, reached by its ligature name.
//
// QML shows them through the image provider "callouticon":
// image://callouticon/<name>?c=<#AARRGGBB>, at the image's source size.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <span>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

struct CalloutIconOutline
{
    char32_t codePoint;
    const char *name;
    // Path data in the 512-unit, y-up square.
    const char *path;
};

namespace callout_icon {

inline constexpr auto kProviderId = "callouticon";
// Larger requests are drawn at this size; an icon is never bigger on screen.
inline constexpr int kMaxPixels = 1024;
inline constexpr int kDefaultPixels = 24;

std::span<const CalloutIconOutline> outlines();
// By the icon's name, with or without the "_outlined" suffix; null when the
// icon has no outline here.
const CalloutIconOutline *outlineFor(QStringView name);
// The SVG document of an outline: the view box 0 0 512 512 and one path
// flipped into the y-down drawing space.
QByteArray svgDocument(const CalloutIconOutline &outline);
// The icon in a transparent square of `pixels`, painted in `colour`; a name
// that is neither an outline nor a plain icon name gives an empty square.
QImage render(QStringView name, int pixels, const QColor &colour);
// The provider's image id for a name and colour.
QString imageId(const QString &name, const QColor &colour);

} // namespace callout_icon

class CalloutIconProvider : public QQuickImageProvider
{
public:
    CalloutIconProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// The QML face: the provider's URLs. configureQmlEngine installs the
// provider in every engine; one made elsewhere gets it here.
class CalloutIconSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static CalloutIconSource *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE QString url(const QString &name, const QColor &colour) const;
};

} // namespace quorvalis
