#pragma once

// The QML face of the section scroll handler: a screen names its Flickable
// and its sections, and this reports the scroll depth and the section in
// view one second after scrolling stops.
//
//   SectionScrollAnalytics {
//       eventName: "s_pprofile"
//       flickable: page
//       sections: [{ name: "hero", item: heroCard }, { name: "stats", item: statsGrid }]
//       parameters: ({ tab: "overview" })
//   }

#include "core/services/telemetry/section_scroll_analytics_handler.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quorvalis {

class SectionScrollAnalytics : public QObject, public QQmlParserStatus, private SectionViewContext
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString eventName READ eventName WRITE setEventName NOTIFY eventNameChanged)
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(QVariantList sections READ sections WRITE setSections NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantMap parameters READ parameters WRITE setParameters NOTIFY parametersChanged)

public:
    explicit SectionScrollAnalytics(QObject *parent = nullptr);
    ~SectionScrollAnalytics() override;

    void classBegin() override { }
    void componentComplete() override;

    QString eventName() const { return m_eventName; }
    void setEventName(const QString &name);
    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    QVariantList sections() const { return m_sections; }
    void setSections(const QVariantList &sections);
    QVariantMap parameters() const { return m_parameters; }
    void setParameters(const QVariantMap &parameters);

    // Tests hand in their own clock and log; by default the system clock and
    // AnalyticsService::logEvent.
    void setClock(Clock &clock);
    void setLogFunction(SectionScrollAnalyticsHandler::LogFunction log);

Q_SIGNALS:
    void eventNameChanged();
    void flickableChanged();
    void sectionsChanged();
    void parametersChanged();

private:
    class FlickablePosition;

    // SectionViewContext
    double windowHeight() const override;
    std::optional<Box> sectionBox(const QString &key) const override;
    ScrollPositionSource *enclosingScrollPosition() const override;

    void rebuild();
    QQuickItem *sectionItem(const QString &name) const;

    QString m_eventName;
    QPointer<QQuickItem> m_flickable;
    QVariantList m_sections;
    QVariantMap m_parameters;
    Clock *m_clock = &Clock::system();
    SectionScrollAnalyticsHandler::LogFunction m_log;
    std::unique_ptr<FlickablePosition> m_position;
    std::unique_ptr<SectionScrollAnalyticsHandler> m_handler;
    bool m_complete = false;
};

} // namespace quorvalis
