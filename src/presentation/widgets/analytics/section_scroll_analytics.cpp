/*
 * Turns a QML description of a scrolling screen into a running scroll analytics handler. The
 * setters only store values until componentComplete(); after that, rebuild() discards the handler
 * and its position source and makes new ones whenever the flickable, event, sections, clock or log
 * changes. The handler gets this object as its context and asks it for window height, section
 * boxes and scroll position. The parameters are the exception: they are looked up through a
 * callback, so changing them keeps the handler and its progress.
 */
#include "presentation/widgets/analytics/section_scroll_analytics.h"

#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"

#include <QQuickWindow>

namespace quorvalis {

// A Flickable's position through its QML properties: offset from its
// origin, extent up to content height minus view height.
class SectionScrollAnalytics::FlickablePosition : public ScrollPositionSource
{
public:
    // The Flickable is held as a plain QQuickItem, so its signals are connected by name. All three
    // feed one changed(), because each can alter the offset or the extent.
    explicit FlickablePosition(QQuickItem *flickable) : m_flickable(flickable)
    {
        for (const char *signal :
            { SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged()), SIGNAL(heightChanged()) })
            connect(flickable, signal, this, SIGNAL(changed()));
    }

    Metrics metrics() const override
    {
        // The Flickable can be destroyed while this object lives on; the QPointer is then null and
        // the metrics are empty.
        if (!m_flickable)
            return {};
        bool ok = false;
        const double contentY = m_flickable->property("contentY").toDouble(&ok);
        // An item with no numeric contentY is not treated as scrollable.
        if (!ok)
            return {};
        const double originY = m_flickable->property("originY").toDouble();
        const double contentHeight = m_flickable->property("contentHeight").toDouble();
        // With contentY 150, originY -50, contentHeight 1000 and height 600 this gives offset 200
        // in a range of 0 to 400. Content shorter than the view gives an extent of 0, not a
        // negative one.
        return { contentY - originY, 0.0, std::max(0.0, contentHeight - m_flickable->height()) };
    }

private:
    QPointer<QQuickItem> m_flickable;
};

SectionScrollAnalytics::SectionScrollAnalytics(QObject *parent) : QObject(parent)
{ }

SectionScrollAnalytics::~SectionScrollAnalytics()
{
    // The handler goes first, while the context it was attached to is still whole.
    m_handler.reset();
}

void SectionScrollAnalytics::componentComplete()
{
    // QML sets the properties one by one; waiting for this flag builds one handler instead of one
    // per property.
    m_complete = true;
    rebuild();
}

void SectionScrollAnalytics::setEventName(const QString &name)
{
    if (m_eventName == name)
        return;
    m_eventName = name;
    Q_EMIT eventNameChanged();
    rebuild();
}

void SectionScrollAnalytics::setFlickable(QQuickItem *flickable)
{
    if (m_flickable == flickable)
        return;
    m_flickable = flickable;
    Q_EMIT flickableChanged();
    rebuild();
}

void SectionScrollAnalytics::setSections(const QVariantList &sections)
{
    if (m_sections == sections)
        return;
    m_sections = sections;
    Q_EMIT sectionsChanged();
    rebuild();
}

void SectionScrollAnalytics::setParameters(const QVariantMap &parameters)
{
    if (m_parameters == parameters)
        return;
    // No rebuild here: the handler's callback reads m_parameters when it is called.
    m_parameters = parameters;
    Q_EMIT parametersChanged();
}

void SectionScrollAnalytics::setClock(Clock &clock)
{
    // Only the address is kept, so the clock must outlive its use here.
    m_clock = &clock;
    rebuild();
}

void SectionScrollAnalytics::setLogFunction(SectionScrollAnalyticsHandler::LogFunction log)
{
    m_log = std::move(log);
    rebuild();
}

// New section names or a new event build a new handler, as a screen that
// swaps its content does.
void SectionScrollAnalytics::rebuild()
{
    if (!m_complete)
        return;
    // The handler is dropped before the position source, which it can reach through
    // enclosingScrollPosition().
    m_handler.reset();
    m_position.reset();
    if (!m_flickable || m_eventName.isEmpty())
        return;
    SectionScrollAnalyticsHandler::SectionKeys keys;
    for (const QVariant &entry : std::as_const(m_sections)) {
        const QString name = entry.toMap().value(QStringLiteral("name")).toString();
        // The name serves as both halves of the pair. Entries without one are skipped, since
        // sectionItem() could not tell them apart.
        if (!name.isEmpty())
            keys.append({ name, name });
    }
    auto log = m_log ? m_log : [](const QString &event, const QVariantMap &parameters) {
        runDetached(AnalyticsService::instance().logEvent(event, parameters), QStringLiteral("analytics event"));
    };
    // The callback handed to the handler goes through a QPointer, so a call after this object is
    // gone yields empty parameters.
    QPointer<SectionScrollAnalytics> self(this);
    // Must exist before attach(), because the context hands it out from enclosingScrollPosition().
    m_position = std::make_unique<FlickablePosition>(m_flickable);
    m_handler = std::make_unique<SectionScrollAnalyticsHandler>(
        m_eventName, keys, std::move(log), [self] { return self ? self->m_parameters : QVariantMap(); }, *m_clock);
    m_handler->attach(this);
}

// Looked up afresh on each call. With duplicate names the first entry wins, and an item that is
// missing or not a QQuickItem gives null.
QQuickItem *SectionScrollAnalytics::sectionItem(const QString &name) const
{
    for (const QVariant &entry : m_sections) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("name")).toString() == name)
            return qobject_cast<QQuickItem *>(map.value(QStringLiteral("item")).value<QObject *>());
    }
    return nullptr;
}

double SectionScrollAnalytics::windowHeight() const
{
    if (m_flickable && m_flickable->window())
        return m_flickable->window()->height();
    return 0;
}

std::optional<SectionViewContext::Box> SectionScrollAnalytics::sectionBox(const QString &key) const
{
    QQuickItem *item = sectionItem(key);
    // A section outside a window or without a size has no box to measure.
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0)
        return std::nullopt;
    // The reference box is the screen around the Flickable; without one,
    // window coordinates.
    QQuickItem *reference = m_flickable ? m_flickable->parentItem() : nullptr;
    // The mapping includes the scroll position: a section 500 down the content, scrolled by 300 in
    // a Flickable at y 60, has its top at 260.
    const QPointF topLeft = reference ? item->mapToItem(reference, QPointF(0, 0)) : item->mapToScene(QPointF(0, 0));
    return Box { topLeft.y(), item->height() };
}

ScrollPositionSource *SectionScrollAnalytics::enclosingScrollPosition() const
{
    return m_position.get();
}

} // namespace quorvalis
