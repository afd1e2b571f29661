/*
 * Translates a monitor snapshot and the coach's latest sample into what the screen displays:
 * chips, tiles, table rows and a caption, each with its text and tone already decided. The
 * builders keep no state, so the same input yields the same views. Thresholds are applied here,
 * and a tone leaves as a name through monitorToneName. The rows of a table are lists of cells that
 * perfRowMaps finally turns into keyed maps, while tiles and chips convert themselves with
 * toVariant.
 */
#include "presentation/screens/performance_monitor/perf_view_texts.h"

#include "core/services/performance/perf_format.h"
#include "core/services/performance/perf_text_report.h"

#include <QVariantList>

namespace quorvalis {

namespace {

using namespace perf_view;

PerfCellView cell(QString text, MonitorTone tone = MonitorTone::none)
{
    PerfCellView c;
    c.text = std::move(text);
    c.tone = tone;
    return c;
}

PerfCellView selectable(QString text)
{
    PerfCellView c = cell(std::move(text));
    c.selectable = true;
    return c;
}

MonitorTone phaseTone(PerfPhase phase)
{
    // Without a default case a compiler can report an enumerator that has no tone; the return
    // after the switch covers values outside the enum.
    switch (phase) {
    case PerfPhase::focused:
        return MonitorTone::good;
    case PerfPhase::unfocusedVisible:
        return MonitorTone::warning;
    case PerfPhase::hidden:
        return MonitorTone::muted;
    }
    return MonitorTone::none;
}

QString providerName(std::optional<qint64> code)
{
    // A missing or unlisted code gives an empty string, which perfCoachTile takes as a sign to
    // leave the provider out of its detail line.
    if (!code)
        return {};
    switch (*code) {
    case 1:
        return QStringLiteral("cpu");
    case 2:
        return QStringLiteral("dml");
    case 3:
        return QStringLiteral("cuda");
    case 4:
        return QStringLiteral("tensorrt");
    default:
        return {};
    }
}

} // namespace

QString monitorToneName(MonitorTone tone)
{
    switch (tone) {
    // No tone is the empty string, not a name, so the receiver must treat an empty tone as plain
    // text.
    case MonitorTone::none:
        return {};
    case MonitorTone::good:
        return QStringLiteral("good");
    case MonitorTone::warning:
        return QStringLiteral("warning");
    case MonitorTone::critical:
        return QStringLiteral("critical");
    case MonitorTone::muted:
        return QStringLiteral("muted");
    case MonitorTone::secondary:
        return QStringLiteral("secondary");
    case MonitorTone::value:
        return QStringLiteral("value");
    case MonitorTone::accent:
        return QStringLiteral("accent");
    }
    return {};
}

QVariantMap PerfCellView::toVariant() const
{
    return { { QStringLiteral("text"), text }, { QStringLiteral("tone"), monitorToneName(tone) },
        { QStringLiteral("bold"), bold }, { QStringLiteral("selectable"), selectable },
        { QStringLiteral("icon"), icon }, { QStringLiteral("iconLabel"), iconLabel } };
}

QVariantMap PerfStatTileView::toVariant() const
{
    // The label doubles as the key, so tiles in one list need distinct labels. The coach tile has
    // one label with a sample and another without, so its key changes when reporting starts or
    // stops.
    return { { QStringLiteral("key"), label }, { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("detail"), detail }, { QStringLiteral("tone"), monitorToneName(tone) },
        { QStringLiteral("width"), width } };
}

QVariantMap PerfChipView::toVariant() const
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("tone"), monitorToneName(tone) } };
}

QList<PerfChipView> perfStatusChips(const PerfSnapshot &s, bool paused)
{
    // The phase chip comes first and is present in all cases; the others are appended when they
    // apply, so the list is never empty.
    QList<PerfChipView> chips { { perfPhaseText(s.phase), phaseTone(s.phase) } };
    if (s.hibernating)
        chips.append({ QStringLiteral("hibernating"), MonitorTone::secondary });
    if (paused)
        chips.append({ QStringLiteral("paused"), MonitorTone::muted });
    return chips;
}

PerfStatTileView perfCoachTile(const std::optional<FlightRecorderSample> &coach)
{
    PerfStatTileView tile;
    tile.width = kCoachTileWidth;
    // Must stay ahead of the code below, which dereferences the sample without checking again.
    if (!coach) {
        tile.label = QStringLiteral("Coach self-report");
        tile.value = QStringLiteral("—");
        tile.detail = QStringLiteral("coach not reporting");
        return tile;
    }
    tile.label = QStringLiteral("Coach self-report (RSS · CPU)");
    // RSS and CPU are independent: a sample without RSS still shows its CPU, with a dash before
    // the MB.
    tile.value = (coach->rssMb ? fmtMb(*coach->rssMb) : QStringLiteral("—")) + QStringLiteral(" MB · ")
        + fmtPctValue(coach->cpuPct, 0);
    QStringList parts;
    if (coach->gpuUtil)
        parts << QStringLiteral("GPU ") + perfFixed(*coach->gpuUtil, 0) + u'%';
    // The total is an addition to the used figure: used alone is shown without a slash, and a
    // total without a used figure is not shown at all.
    if (coach->gpuMemUsedMb) {
        QString vram = QStringLiteral("VRAM ") + fmtMb(*coach->gpuMemUsedMb);
        if (coach->gpuMemTotalMb)
            vram += u'/' + fmtMb(*coach->gpuMemTotalMb);
        parts << vram + QStringLiteral(" MB");
    }
    if (coach->gpuTempC)
        parts << perfFixed(*coach->gpuTempC, 0) + QStringLiteral("°C");
    if (const QString provider = providerName(coach->providerInUse); !provider.isEmpty())
        parts << provider;
    // The fallback appears when none of the parts above was added. A known provider alone, such as
    // cpu, is enough to replace it.
    tile.detail = parts.isEmpty() ? QStringLiteral("no GPU data") : parts.join(QStringLiteral(" · "));
    return tile;
}

QList<PerfStatTileView> perfStatTiles(const PerfSnapshot &s, const std::optional<FlightRecorderSample> &coach)
{
    QList<PerfStatTileView> tiles;
    // Gives the tiles added through it the common width; the coach tile is appended separately
    // because it sets its own.
    const auto add = [&tiles](QString label, QString value, QString detail, MonitorTone tone) {
        tiles.append({ std::move(label), std::move(value), std::move(detail), tone, kStatTileWidth });
    };
    add(QStringLiteral("FPS (recent)"), perfFixed(s.recentFps, 1), {}, MonitorTone::none);
    // The tone follows the work time, not the build, raster or span figures in the detail. The
    // limits differ at their edges: reaching kFrameCriticalMs is critical, but a value equal to
    // kFrameBudgetMs is still within budget and stays plain.
    add(QStringLiteral("Frame work p95 (recent)"), fmtMs(s.recentWorkP95Ms) + QStringLiteral(" ms"),
        QStringLiteral("build ") + fmtMs(s.recentBuildP95Ms) + QStringLiteral(" · raster ") + fmtMs(s.recentRasterP95Ms)
            + QStringLiteral(" · span ") + fmtMs(s.recentP95Ms) + QStringLiteral(" ms"),
        s.recentWorkP95Ms >= kFrameCriticalMs    ? MonitorTone::critical
            : s.recentWorkP95Ms > kFrameBudgetMs ? MonitorTone::warning
                                                 : MonitorTone::none);
    // jankRatio is a fraction here, so 0.1 means one frame in ten: 10 of 100 frames over budget
    // already warns.
    add(QStringLiteral("Over-budget frames"), QString::number(s.overBudget()),
        fmtRatio(s.jankRatio()) + QStringLiteral(" of ") + QString::number(s.totalFrames)
            + QStringLiteral(" · build or raster > ") + fmtMs(kFrameBudgetMs) + QStringLiteral(" ms"),
        s.jankRatio() >= 0.1 ? MonitorTone::warning : MonitorTone::none);
    // The critical test looks at the last minute and the warning test at the whole count. With 300
    // in the last minute the tile is critical; once that figure falls to 299 it is a warning,
    // which a single counted frame is enough to keep.
    add(QStringLiteral("Frames while unfocused"), QString::number(s.unfocusedFrames),
        QString::number(s.unfocusedLastMinute) + QStringLiteral(" in the last minute · budget 0"),
        s.unfocusedLastMinute >= 300 ? MonitorTone::critical
            : s.unfocusedFrames >= 1 ? MonitorTone::warning
                                     : MonitorTone::none);
    // The worst stall decides between the tones, not the number of stalls: one of 2000 ms is
    // critical, while ten of at most 1999 ms remain a warning.
    add(QStringLiteral("Main-isolate stalls"), QString::number(s.stalls),
        s.stalls == 0 ? QStringLiteral("none")
                      : QStringLiteral("worst ") + fmtMs(s.worstStallMs) + QStringLiteral(" ms"),
        s.worstStallMs >= 2000 ? MonitorTone::critical
            : s.stalls >= 1    ? MonitorTone::warning
                               : MonitorTone::none);
    add(QStringLiteral("RSS (MB)"), fmtMb(s.rssMb), QStringLiteral("max ") + fmtMb(s.rssMaxMb) + QStringLiteral(" MB"),
        s.rssMb >= 1500 ? MonitorTone::warning : MonitorTone::none);
    add(QStringLiteral("App CPU"), fmtPctValue(s.cpuPct),
        QStringLiteral("of ") + QString::number(s.cores) + QStringLiteral(" cores"), MonitorTone::none);
    tiles.append(perfCoachTile(coach));
    return tiles;
}

QList<PerfRowView> perfPhaseRows(const PerfSnapshot &s)
{
    QList<PerfRowView> rows;
    for (const PhaseSnapshot &phase : s.phases) {
        const double fps = phase.fps();
        const std::optional<double> cpu = phase.cpuPct(s.cores);
        // Frames are expected while focused, so that phase is never toned for its rate. In the
        // other phases 1.0 frame per second is enough for a warning. An unknown CPU share shows a
        // dash, which keeps it distinct from 0.00%.
        rows.append({ cell(perfPhaseText(phase.phase)), cell(fmtDuration(phase.wallMs)),
            cell(perfFixed(fps, 1),
                phase.phase != PerfPhase::focused && fps >= 1.0 ? MonitorTone::warning : MonitorTone::none),
            cell(cpu ? perfFixed(*cpu, 2) + u'%' : QStringLiteral("—")) });
    }
    return rows;
}

QList<PerfRowView> perfRouteRows(const PerfSnapshot &s)
{
    QList<PerfRowView> rows;
    for (const RouteSnapshot &r : s.routes) {
        // This is a percentage, compared with 10.0, unlike the fraction behind the over-budget
        // tile; the two limits must not be swapped.
        const double over = perfRouteOverBudgetPct(r);
        // The worst frame is judged more mildly than the recent p95 in the tiles: kFrameCriticalMs
        // gives a warning here, and critical starts at 100 ms. Stalls show their count with the
        // worst duration in brackets, so 3 stalls with a worst of 120.5 ms read "3 (120.5)".
        rows.append({ selectable(r.route), cell(fmtDuration(r.timeOnRouteMs)), cell(QString::number(r.frames)),
            cell(perfFixed(over, 1) + u'%', over >= 10.0 ? MonitorTone::warning : MonitorTone::none),
            cell(perfFixed(r.worstWorkMs, 1),
                r.worstWorkMs >= 100.0                  ? MonitorTone::critical
                    : r.worstWorkMs >= kFrameCriticalMs ? MonitorTone::warning
                                                        : MonitorTone::none),
            r.stalls == 0 ? cell(QStringLiteral("0"))
                          : cell(QString::number(r.stalls) + QStringLiteral(" (") + perfFixed(r.worstStallMs, 1) + u')',
                              MonitorTone::warning) });
    }
    return rows;
}

QList<PerfRowView> perfOperationRows(const PerfSnapshot &s)
{
    QList<PerfRowView> rows;
    for (const OperationSnapshot &o : perfOperationsBySlowest(s.operations)) {
        // Failures follow the count in brackets and tone that cell: 12 runs with 2 failures read
        // "12 (2)", and without failures just "12". The timing cells stay plain however slow the
        // operation was.
        rows.append({ selectable(o.name),
            o.failures >= 1 ? cell(QString::number(o.count) + QStringLiteral(" (") + QString::number(o.failures) + u')',
                MonitorTone::warning)
                            : cell(QString::number(o.count)),
            cell(perfFixed(o.p50Ms, 1)), cell(perfFixed(o.p95Ms, 1)), cell(perfFixed(o.maxMs, 1)) });
    }
    return rows;
}

QList<PerfRowView> perfMarkRows(const PerfSnapshot &s)
{
    QList<PerfRowView> rows;
    for (const PerfMark &mark : s.marks)
        rows.append({ selectable(mark.name), cell(QString::number(mark.tMs)) });
    return rows;
}

QList<PerfRowView> perfEventRows(const PerfSnapshot &s, int limit)
{
    QList<PerfRowView> rows;
    // Takes at most limit events from the end of the list, walking backwards so the last one
    // becomes the first row. With 120 events and a limit of 50, stop is 70 and indexes 119 down to
    // 70 are used. With fewer events than the limit the difference is negative, and the clamp to 0
    // keeps at() within range; an empty list starts at -1 and skips the loop.
    const qsizetype stop = std::max<qsizetype>(0, s.events.size() - limit);
    for (qsizetype i = s.events.size() - 1; i >= stop; --i) {
        const PerfEvent &e = s.events.at(i);
        // Starts with the secondary tone and no icon; the branches below override both for stalls,
        // freezes and alerts, and other kinds keep these defaults.
        PerfCellView kind = cell(perfEventKindName(e.kind), MonitorTone::secondary);
        if (e.kind == PerfEventKind::stall) {
            kind.tone = MonitorTone::warning;
            kind.icon = QStringLiteral("hourglass");
        } else if (e.kind == PerfEventKind::freeze) {
            kind.tone = MonitorTone::critical;
            kind.icon = QStringLiteral("error");
        } else if (e.kind == PerfEventKind::alert) {
            kind.tone = MonitorTone::critical;
            kind.icon = QStringLiteral("warning");
        }
        // Runs after the branches because it depends on their choice of icon: the label repeats
        // the kind's name in words, and a cell without an icon gets none.
        if (!kind.icon.isEmpty())
            kind.iconLabel = kind.text;
        rows.append({ cell(fmtDuration(e.tMs)), kind, selectable(e.route), selectable(e.message) });
    }
    return rows;
}

QString perfAlertsCaption(const PerfSnapshot &s)
{
    // An empty caption means no alerts, so the lead-in text is not left standing without a list
    // after it.
    if (s.alerts.isEmpty())
        return {};
    return QStringLiteral("Alerts raised this session: ") + s.alerts.join(QStringLiteral(", "));
}

QList<QVariantMap> perfRowMaps(const QList<PerfRowView> &rows)
{
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVariantList cells;
        for (const PerfCellView &c : rows.at(i))
            cells.append(c.toVariant());
        // The key is the row's position, not its content. When a new event arrives at the top, key
        // 0 stays and receives the new cells, so a key must not be used to follow one particular
        // event, route or process across refreshes.
        maps.append({ { QStringLiteral("key"), int(i) }, { QStringLiteral("cells"), cells } });
    }
    return maps;
}

} // namespace quorvalis
