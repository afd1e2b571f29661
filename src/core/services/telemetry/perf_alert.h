#pragma once

#include <QString>
#include <QVariantMap>

namespace quorvalis {

// One alert raised by the performance monitor, as error reports carry it.
struct PerfAlertReport
{
    QString kind; // wire name: "animation_leak", "main_isolate_stall", "memory_high", ...
    QString message;
    QString route;
    QString phase; // "focused", "unfocused" or "hidden"
    double value = 0;
    QVariantMap context;
};

} // namespace quorvalis
