/*
 * Holds the fixed colours, the two text styles, the icon addresses and the number texts of the
 * monitor view. The colours of the styles come from monitorToneColor(), so a tone is changed in
 * one place. The PerfKit formatters pass their values on to the free functions of the same names.
 */
#include "presentation/screens/performance_monitor/perf_kit.h"

#include "core/services/performance/perf_format.h"

namespace quorvalis {

QColor monitorToneColor(MonitorTone tone)
{
    switch (tone) {
    case MonitorTone::good:
        return QColor(0x44, 0xD3, 0x7A);
    case MonitorTone::warning:
        return QColor(0xF5, 0xC5, 0x42);
    case MonitorTone::critical:
        return QColor(0xFF, 0x4D, 0x4D);
    case MonitorTone::muted:
        return QColor(0x70, 0x88, 0xA8);
    case MonitorTone::none:
    case MonitorTone::secondary:
        return QColor(0x8F, 0xA6, 0xC4);
    case MonitorTone::value:
        return QColor(0xC5, 0xDC, 0xFF);
    case MonitorTone::accent:
        return QColor(0x3D, 0x8B, 0xFF);
    }
    return QColor(0x8F, 0xA6, 0xC4);
}

TextStyle perfMonoStyle()
{
    // The ratio 17 / 12 on a 12 px size comes to 17 px.
    return TextStyle::make(
        FontFamily::GeistMono, 12, 500, 17.0 / 12.0, std::nullopt, monitorToneColor(MonitorTone::value), true);
}

TextStyle perfHeaderStyle()
{
    return TextStyle::make(FontFamily::Rajdhani, 10, 600, std::nullopt, 0.8, monitorToneColor(MonitorTone::muted));
}

QColor PerfKit::sectionBackground()
{
    return QColor(0x0B, 0x12, 0x1C);
}

QColor PerfKit::tileBackground()
{
    return QColor(0x11, 0x1A, 0x27);
}

QColor PerfKit::hairline()
{
    // 255 * 0.08 is 20.4, which rounds to an alpha of 20.
    return QColor(255, 255, 255, qRound(255 * 0.08));
}

// Compares the text with each tone's own name. MonitorTone::none is left out of the list, so its
// name gives the fallback too.
QColor PerfKit::toneColor(const QString &tone, const QColor &fallback)
{
    for (MonitorTone t : { MonitorTone::good, MonitorTone::warning, MonitorTone::critical, MonitorTone::muted,
             MonitorTone::secondary, MonitorTone::value, MonitorTone::accent })
        if (tone == monitorToneName(t))
            return monitorToneColor(t);
    return fallback;
}

QFont PerfKit::monoFont(qreal pixelSize, int weight)
{
    // Starts from the shared style so that everything but size and weight stays the same as in
    // perfMonoStyle().
    TextStyle style = perfMonoStyle();
    style.pixelSize = pixelSize;
    style.weight = weight;
    return style.font();
}

QUrl PerfKit::icon(const QString &name)
{
    if (name == QLatin1String("error"))
        return QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/assets/icons/error-outline-rounded.svg"));
    if (name == QLatin1String("copy"))
        return QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/assets/icons/content-copy.svg"));
    // Any other name becomes a file name unchecked: "warning" gives warning.svg in the screen's
    // icon folder.
    return QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/performance_monitor/icons/") + name
        + QStringLiteral(".svg"));
}

QString PerfKit::fmtMs(double ms)
{
    // The namespace is needed: a bare fmtMs would find this member and call itself without end.
    return quorvalis::fmtMs(ms);
}

QString PerfKit::fmtMb(double mb)
{
    return quorvalis::fmtMb(mb);
}

QString PerfKit::fmtPctValue(const QVariant &pct, int decimals)
{
    if (!pct.isValid() || pct.isNull())
        return quorvalis::fmtPctValue(std::nullopt, decimals);
    return quorvalis::fmtPctValue(pct.toDouble(), decimals);
}

QString PerfKit::fmtRatio(double ratio)
{
    return quorvalis::fmtRatio(ratio);
}

} // namespace quorvalis
