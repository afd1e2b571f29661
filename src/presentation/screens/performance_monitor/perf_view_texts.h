#pragma once

// Every text and tone the monitor screen shows of a snapshot, as plain
// values: the screen's QML only lays them out.

#include "core/services/coach/diagnostics/coach_flight_recorder.h"
#include "core/services/performance/perf_snapshot.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvalis {

// The colours that carry meaning on the monitor screen; none takes the
// view's default.
enum class MonitorTone { none, good, warning, critical, muted, secondary, value, accent };

// "good", "warning", ...; empty for none.
QString monitorToneName(MonitorTone tone);

struct PerfCellView
{
    QString text;
    MonitorTone tone = MonitorTone::none;
    bool bold = false;
    bool selectable = false;
    // An icon before the text: "hourglass", "error" or "warning"; its
    // accessible label.
    QString icon;
    QString iconLabel;

    QVariantMap toVariant() const;
    bool operator==(const PerfCellView &) const = default;
};

using PerfRowView = QList<PerfCellView>;

struct PerfStatTileView
{
    QString label;
    QString value;
    QString detail;
    MonitorTone tone = MonitorTone::none;
    int width = 190;

    QVariantMap toVariant() const;
    bool operator==(const PerfStatTileView &) const = default;
};

struct PerfChipView
{
    QString label;
    MonitorTone tone = MonitorTone::none;

    QVariantMap toVariant() const;
    bool operator==(const PerfChipView &) const = default;
};

namespace perf_view {
inline constexpr double kFrameBudgetMs = 16.7;
inline constexpr double kFrameCriticalMs = 33.4;
inline constexpr int kStatTileWidth = 190;
inline constexpr int kCoachTileWidth = 260;
inline constexpr int kEventLimit = 50;
} // namespace perf_view

// The phase chip, then "hibernating" and "paused" when they hold.
QList<PerfChipView> perfStatusChips(const PerfSnapshot &snapshot, bool paused);
// The eight tiles, the coach's last.
QList<PerfStatTileView> perfStatTiles(const PerfSnapshot &snapshot, const std::optional<FlightRecorderSample> &coach);
PerfStatTileView perfCoachTile(const std::optional<FlightRecorderSample> &coach);

QList<PerfRowView> perfPhaseRows(const PerfSnapshot &snapshot);
QList<PerfRowView> perfRouteRows(const PerfSnapshot &snapshot);
QList<PerfRowView> perfOperationRows(const PerfSnapshot &snapshot);
QList<PerfRowView> perfMarkRows(const PerfSnapshot &snapshot);
// The newest `limit` events, newest first.
QList<PerfRowView> perfEventRows(const PerfSnapshot &snapshot, int limit = perf_view::kEventLimit);
// "Alerts raised this session: a, b"; empty before the first alert.
QString perfAlertsCaption(const PerfSnapshot &snapshot);

// The rows as a keyed model takes them: {"key": index, "cells": [...]}.
QList<QVariantMap> perfRowMaps(const QList<PerfRowView> &rows);

} // namespace quorvalis
