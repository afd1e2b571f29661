#pragma once

// Turns the scrolling of a long screen into a few analytics events: one
// second after the player stops scrolling it reports how far down the
// screen is and which named section fills most of the window, when the
// depth moved by at least 5 points or the section changed since its last
// report. The screen's view layer supplies the scroll position and the
// section geometry through the two small interfaces below.

#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

// A scrollable view's position (a Flickable's contentY and extents).
class ScrollPositionSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    struct Metrics
    {
        std::optional<double> offset;
        std::optional<double> minExtent;
        std::optional<double> maxExtent;
    };
    virtual Metrics metrics() const = 0;

Q_SIGNALS:
    void changed();
};

// The screen's geometry as the handler needs it.
class SectionViewContext
{
public:
    struct Box
    {
        double top = 0; // in the reference box's coordinates
        double height = 0;
    };
    virtual ~SectionViewContext() = default;
    // The height of the window's drawing area, in logical pixels.
    virtual double windowHeight() const = 0;
    // The laid-out box of the view that `key` finds; none when the key
    // finds no view, it is not a laid-out box or it has no size yet.
    virtual std::optional<Box> sectionBox(const QString &key) const = 0;
    // The scroll position of the nearest enclosing scrollable view.
    virtual ScrollPositionSource *enclosingScrollPosition() const = 0;
};

class SectionScrollAnalyticsHandler : public QObject
{
    Q_OBJECT

public:
    using LogFunction = std::function<void(const QString &eventName, const QVariantMap &parameters)>;
    using ParameterBuilder = std::function<QVariantMap()>;
    using SectionKeys = QList<QPair<QString, QString>>; // section name, key

    static constexpr std::chrono::seconds kDebounce { 1 };
    static constexpr double kThreshold = 0.05;
    static inline const QString kUnknownSection = QStringLiteral("unknown_section");

    SectionScrollAnalyticsHandler(QString eventName, SectionKeys sections, LogFunction log,
        ParameterBuilder parameters = {}, Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~SectionScrollAnalyticsHandler() override;

    void attach(SectionViewContext *context);
    void attachTo(SectionViewContext *context, ScrollPositionSource *position);
    void detach();

    // Which section fills most of the window now; none when no section
    // qualified.
    std::optional<QString> mostVisibleSection() const;

private:
    void onScrolled();
    void onStop();
    static bool usable(const ScrollPositionSource::Metrics &metrics);

    QString m_eventName;
    SectionKeys m_sections;
    LogFunction m_log;
    ParameterBuilder m_parameters;
    Clock &m_clock;
    QPointer<ScrollPositionSource> m_position;
    SectionViewContext *m_context = nullptr;
    std::unique_ptr<ClockTimer> m_timer;
    double m_lastDepth = -1;
    std::optional<QString> m_lastSection;
};

} // namespace quorvalis
