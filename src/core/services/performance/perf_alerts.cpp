/*
 * Turns measured figures into alerts, at most one per kind until reset(). Each rule compares its
 * figure with a threshold and then goes through once(), which remembers the kind; coach alerts
 * also get the coach's facts merged in. The result is meant for raisePerfAlert(), which lists it,
 * logs it and calls the sink. A rule that returns an alert has already used up its kind, so a
 * caller that drops the result loses that alert for the session.
 */
#include "core/services/performance/perf_alerts.h"

#include <QDebug>

#include <exception>

namespace quorvalis {

QString perfAlertWireName(PerfAlertKind kind)
{
    switch (kind) {
    case PerfAlertKind::animationLeak:
        return QStringLiteral("animation_leak");
    case PerfAlertKind::mainIsolateStall:
        return QStringLiteral("main_isolate_stall");
    case PerfAlertKind::memoryHigh:
        return QStringLiteral("memory_high");
    case PerfAlertKind::freezeFrame:
        return QStringLiteral("freeze_frame");
    case PerfAlertKind::coachMemoryHigh:
        return QStringLiteral("coach_memory_high");
    case PerfAlertKind::coachCpuIdleHigh:
        return QStringLiteral("coach_cpu_idle_high");
    }
    return QStringLiteral("memory_high");
}

std::optional<PerfAlert> PerfAlertPolicy::once(
    PerfAlertKind kind, const QString &message, PerfPhase phase, const QString &route, double value)
{
    // The insertion is test and mark in one step: its second member is false when the kind was
    // already in the set.
    if (!m_raised.insert(kind).second)
        return std::nullopt;
    return PerfAlert { kind, route, phase, message, value, Json::object() };
}

std::optional<PerfAlert> PerfAlertPolicy::onRss(PerfPhase phase, const QString &route, double rssMb)
{
    // Written as a negated >= so that NaN, for which the comparison is false, raises nothing. The
    // stall and freeze rules use the same form.
    if (!(rssMb >= kRssHighMb))
        return std::nullopt;
    return once(PerfAlertKind::memoryHigh,
        QStringLiteral("resident memory reached %1 MB on %2").arg(perfWholeNumber(rssMb), route), phase, route, rssMb);
}

std::optional<PerfAlert> PerfAlertPolicy::onStall(PerfPhase phase, const QString &route, double stallMs)
{
    if (!(stallMs >= kStallMs))
        return std::nullopt;
    return once(PerfAlertKind::mainIsolateStall,
        QStringLiteral("main isolate blocked for %1 ms on %2").arg(perfWholeNumber(stallMs), route), phase, route,
        stallMs);
}

std::optional<PerfAlert> PerfAlertPolicy::onFreezeFrame(PerfPhase phase, const QString &route, double spanMs)
{
    if (!(spanMs >= kFreezeFrameMs))
        return std::nullopt;
    return once(PerfAlertKind::freezeFrame,
        QStringLiteral("a single frame took %1 ms on %2").arg(perfWholeNumber(spanMs), route), phase, route, spanMs);
}

QList<PerfAlert> PerfAlertPolicy::onProcess(const QString &nameKey, const Json &coachContext, int cores,
    std::optional<double> idleAvgPct, int idleSamples, bool isCoach, PerfPhase phase, const QString &route,
    std::optional<double> rssMb)
{
    QList<PerfAlert> out;
    if (!isCoach)
        return out;
    if (rssMb && *rssMb >= kCoachRssHighMb) {
        if (auto alert = once(PerfAlertKind::coachMemoryHigh,
                QStringLiteral("subprocess %1 reached %2 MB resident").arg(nameKey, perfWholeNumber(*rssMb)), phase,
                route, *rssMb))
            out.append(withCoachContext(*alert, coachContext));
    }
    if (idleAvgPct && cores > 0) {
        // The average is a share of all cores, while the limit is in percent of one core: 6.5 % of
        // 8 cores is 52 % of one core, which passes the limit of 50.
        const double oneCore = *idleAvgPct * double(cores);
        if (idleSamples >= kCoachIdleSamples && oneCore >= kCoachIdleOneCorePct) {
            // The minimum of 24 samples, 5000 ms apart, gives 2 minutes.
            const double minutes = double(idleSamples) * kProcessSampleMs / 60000.0;
            const QString message = QStringLiteral("subprocess %1 averaged %2 % of one core (%3 % of %4 cores) "
                                                   "while idle for %5 min on %6")
                                        .arg(nameKey, perfWholeNumber(oneCore), QString::number(*idleAvgPct, 'f', 1),
                                            QString::number(cores), perfWholeNumber(minutes), route);
            if (auto alert = once(PerfAlertKind::coachCpuIdleHigh, message, phase, route, oneCore))
                out.append(withCoachContext(*alert, coachContext));
        }
    }
    return out;
}

std::optional<PerfAlert> PerfAlertPolicy::onUnfocusedFrames(
    int count, const std::function<Json()> &attribution, PerfPhase phase, const QString &route)
{
    // once() would also refuse a repeat, but only after the attribution had been gathered and the
    // message built.
    if (count < kUnfocusedFrames || wasRaised(PerfAlertKind::animationLeak))
        return std::nullopt;
    Json facts = attribution ? attribution() : Json::object();
    // The facts become the alert's context below, which has to be an object, so another kind of
    // result is replaced by an empty one.
    if (!facts.is_object())
        facts = Json::object();
    QStringList details;
    // The frame counts are mentioned only along with a driver; without one they still travel in
    // the context.
    if (const auto driver = asString(jsonAt(facts, "driver"))) {
        details.append(QStringLiteral("driven by %1 frames (ticker %2, rebuild %3)")
                           .arg(*driver, jsonValueText(jsonAt(facts, "ticker_frames")),
                               jsonValueText(jsonAt(facts, "rebuild_frames"))));
    }
    if (const auto sources = asString(jsonAt(facts, "sources")))
        details.append(QStringLiteral("pollers: ") + *sources);
    QString message = QStringLiteral("%1 frames rendered in one minute while unfocused on %2 (something is still "
                                     "animating behind the game)")
                          .arg(QString::number(count), route);
    if (!details.isEmpty())
        message += QStringLiteral("; ") + details.join(QStringLiteral("; "));
    // The facts are moved only after the message has taken its details from them.
    auto alert = once(PerfAlertKind::animationLeak, message, phase, route, double(count));
    if (alert)
        alert->context = std::move(facts);
    return alert;
}

Json coachAlertContext(const CoachAlertFacts &facts)
{
    Json out = Json::object();
    // A reported game state wins even when the coach is not ready; readiness only chooses the word
    // used when no state is known.
    const QString state
        = facts.gameState ? *facts.gameState : (facts.ready ? QStringLiteral("unknown") : QStringLiteral("not_ready"));
    out["coach_state"] = toStdString(state);
    out["coach_ready"] = facts.ready;
    if (facts.lifecycle)
        out["coach_lifecycle"] = toStdString(*facts.lifecycle);
    if (facts.version)
        out["coach_version"] = toStdString(*facts.version);
    return out;
}

PerfAlert withCoachContext(const PerfAlert &alert, const Json &coachContext)
{
    if (!coachContext.is_object() || coachContext.empty())
        return alert;
    PerfAlert out = alert;
    // Only a textual state reaches the message, while the loop below copies entries of any type.
    if (const auto state = asString(jsonAt(coachContext, "coach_state")))
        out.message += QStringLiteral(" (coach state: %1)").arg(*state);
    if (!out.context.is_object())
        out.context = Json::object();
    for (const auto &[key, value] : coachContext.items())
        out.context[key] = value;
    return out;
}

void raisePerfAlert(const std::optional<PerfAlert> &alert, QStringList &alerts, PerfEventLog &events, qint64 nowMs,
    const PerfAlertSink &sink)
{
    if (!alert)
        return;
    // The list and the event log are updated before the sink runs, so an alert stays recorded even
    // when the sink throws.
    alerts.append(perfAlertWireName(alert->kind));
    events.add(PerfEventKind::alert, alert->message, alert->route, nowMs, alert->value);
    if (!sink)
        return;
    try {
        sink(*alert);
    } catch (const std::exception &error) {
        perfReportFailure("alert sink", error.what());
    } catch (...) {
        perfReportFailure("alert sink", "unknown error");
    }
}

void perfReportFailure(const char *operation, const char *what)
{
#ifndef NDEBUG
    qDebug().noquote() << QStringLiteral("%1 failed: %2").arg(QLatin1String(operation), QString::fromUtf8(what));
#else
    Q_UNUSED(operation)
    Q_UNUSED(what)
#endif
}

} // namespace quorvalis
