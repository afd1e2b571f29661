#pragma once

// The plain-text report a user copies from the monitor screen into a support
// conversation, and the small derived figures the screen shows the same
// way. Meant for a monospace font: columns are aligned with spaces, and a
// value wider than its column pushes the rest of the line right rather than
// being cut.

#include "core/services/performance/perf_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvalis {

// 999ms, 59s, 1m05s, 1h07m.
QString fmtDuration(qint64 ms);

// Over-budget frames of a route in percent, 0 without frames.
double perfRouteOverBudgetPct(const RouteSnapshot &route);
// A copy sorted by p95, slowest first.
QList<OperationSnapshot> perfOperationsBySlowest(QList<OperationSnapshot> operations);

// The report, each line ending with a line feed.
QString toText(const PerfSnapshot &snapshot);

inline constexpr int kPerfTextReportEventLimit = 40;

} // namespace quorvalis
