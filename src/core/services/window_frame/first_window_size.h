#pragma once

// The window's size at its first showing: a share of the monitor's work
// area at the design's aspect ratio, never below the minimum window size.

#include <QSizeF>
#include <QString>

#include <optional>

namespace quorvalis {

struct MonitorInfo
{
    QSizeF monitor; // the whole monitor, logical pixels
    QSizeF workArea; // without the taskbar, logical pixels
    double scale = 1.0;

    QString toString() const;
};

namespace window_size {
inline constexpr double kWorkAreaFraction = 0.78;
inline constexpr double kAspectRatio = 1.6;
inline const QSize kDesignSize { 1440, 900 };
inline const QSize kMinimumSize { 1280, 800 };
} // namespace window_size

std::optional<QSize> firstWindowSizeFor(const QSizeF &workArea);

} // namespace quorvalis
