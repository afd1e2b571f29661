/*
 * Every usable scroll change restarts a one-second timer, and when it runs out onStop() measures
 * depth and section and calls the log function if either differs enough from the last report.
 * attach() finds the scroll position through the context, while attachTo() is given it. The last
 * reported values survive detach(), so a later attach continues the comparison.
 */
#include "core/services/telemetry/section_scroll_analytics_handler.h"

#include <cmath>

namespace quorvalis {

// A missing parameter builder is replaced by one returning an empty map, so onStop() can call it
// untested.
SectionScrollAnalyticsHandler::SectionScrollAnalyticsHandler(QString eventName, SectionKeys sections, LogFunction log,
    ParameterBuilder parameters, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_eventName(std::move(eventName))
    , m_sections(std::move(sections))
    , m_log(std::move(log))
    , m_parameters(parameters ? std::move(parameters) : ParameterBuilder([] { return QVariantMap(); }))
    , m_clock(clock)
{ }

SectionScrollAnalyticsHandler::~SectionScrollAnalyticsHandler()
{
    detach();
}

void SectionScrollAnalyticsHandler::attach(SectionViewContext *context)
{
    m_context = context;
    ScrollPositionSource *position = context ? context->enclosingScrollPosition() : nullptr;
    if (position && position != m_position)
        attachTo(context, position);
}

void SectionScrollAnalyticsHandler::attachTo(SectionViewContext *context, ScrollPositionSource *position)
{
    // The context is a plain pointer that detach() leaves set, so it must stay valid for as long
    // as mostVisibleSection() can be called.
    m_context = context;
    if (position == m_position)
        return;
    if (m_position)
        disconnect(m_position, nullptr, this, nullptr);
    m_position = position;
    if (m_position)
        connect(m_position, &ScrollPositionSource::changed, this, &SectionScrollAnalyticsHandler::onScrolled);
}

void SectionScrollAnalyticsHandler::detach()
{
    if (m_position)
        disconnect(m_position, nullptr, this, nullptr);
    m_position = nullptr;
    m_timer.reset();
}

bool SectionScrollAnalyticsHandler::usable(const ScrollPositionSource::Metrics &metrics)
{
    // The extent must be positive because onStop() divides by it; a screen too short to scroll
    // therefore reports nothing.
    return metrics.offset && metrics.minExtent && metrics.maxExtent && *metrics.maxExtent > 0;
}

void SectionScrollAnalyticsHandler::onScrolled()
{
    if (!m_position || !usable(m_position->metrics()))
        return;
    // Assigning the new timer destroys the pending one, so a burst of changes gives a single
    // timeout.
    m_timer = m_clock.singleShot(kDebounce);
    connect(m_timer.get(), &ClockTimer::timeout, this, &SectionScrollAnalyticsHandler::onStop);
}

std::optional<QString> SectionScrollAnalyticsHandler::mostVisibleSection() const
{
    if (!m_context)
        return std::nullopt;
    const double window = m_context->windowHeight();
    std::optional<QString> best;
    // Starting below zero lets a section with no visible part still be chosen; on a tie the
    // earlier one in the list stays.
    double bestVisible = -1;
    for (const auto &[name, key] : m_sections) {
        const auto box = m_context->sectionBox(key);
        if (!box || box->height <= 0)
            continue;
        // Both edges are clamped to the window: with a height of 800, a box at -200 that is 500
        // high shows 300 - 0 = 300.
        const double visible = std::clamp(box->top + box->height, 0.0, window) - std::clamp(box->top, 0.0, window);
        if (visible > bestVisible) {
            bestVisible = visible;
            best = name;
        }
    }
    return best;
}

void SectionScrollAnalyticsHandler::onStop()
{
    if (!m_position || !m_context)
        return;
    const auto metrics = m_position->metrics();
    if (!usable(metrics))
        return;
    // Overscroll is clamped to the ends. An offset of 450 out of 1200 gives 0.375, reported as 38.
    const double fraction = std::clamp(*metrics.offset / *metrics.maxExtent, 0.0, 1.0);
    const int depth = int(std::lround(fraction * 100));
    const QString section = mostVisibleSection().value_or(kUnknownSection);
    // The comparison is with the last report, not the last stop, so small moves add up: after a
    // report at 0.40, 0.43 is silent and 0.46 reports. The initial -1 lets the first stop through.
    if (std::abs(fraction - m_lastDepth) < kThreshold && m_lastSection == section)
        return;
    m_lastDepth = fraction;
    m_lastSection = section;
    QVariantMap parameters = m_parameters();
    parameters.insert(QStringLiteral("scroll_depth"), depth);
    parameters.insert(QStringLiteral("section_viewed"), section);
    if (m_log)
        m_log(m_eventName, parameters);
}

} // namespace quorvalis
