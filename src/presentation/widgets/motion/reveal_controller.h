#pragma once

#include "presentation/widgets/motion/entrance_focus_guard.h"
#include "presentation/widgets/motion/page_entrance.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

// The state of a Reveal: fades its content in while it rises into place,
// once per seen key, replaying when the page entrance generation changes,
// linear and still under reduced motion, never animated in the background.
class RevealController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The item the Reveal draws; its ancestors give the page entrance.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int delay MEMBER m_delay NOTIFY configChanged)
    Q_PROPERTY(qreal rise READ rise WRITE setRise NOTIFY configChanged)
    Q_PROPERTY(int duration MEMBER m_duration NOTIFY configChanged)
    Q_PROPERTY(bool animate MEMBER m_animate NOTIFY configChanged)
    Q_PROPERTY(QString seenKey MEMBER m_seenKey NOTIFY configChanged)
    Q_PROPERTY(bool replayOnEntrance MEMBER m_replayOnEntrance NOTIFY configChanged)
    Q_PROPERTY(qreal contentOpacity READ contentOpacity NOTIFY progressChanged)
    // Pixels the content is drawn below its place.
    Q_PROPERTY(qreal offset READ offset NOTIFY progressChanged)
    Q_PROPERTY(bool atRest READ atRest NOTIFY atRestChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit RevealController(QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    qreal rise() const { return m_rise; }
    void setRise(qreal rise);
    qreal contentOpacity() const;
    qreal offset() const;
    bool atRest() const { return m_atRest; }
    bool running() const { return m_guard.running(); }

    // The configuration's interval start (delay over the whole run).
    qreal intervalStart() const { return m_intervalStart; }
    int controllerDuration() const { return m_guard.duration(); }

Q_SIGNALS:
    void targetChanged();
    void configChanged();
    void progressChanged();
    void atRestChanged();
    void runningChanged();

private:
    void configure(bool reduced);
    void replay();
    qreal curved() const;

    static constexpr int kReducedMs = 120;

    QPointer<QQuickItem> m_target;
    int m_delay = 0;
    qreal m_rise = 12;
    int m_duration = 320;
    bool m_animate = true;
    QString m_seenKey;
    bool m_replayOnEntrance = true;

    EntranceFocusGuard m_guard;
    bool m_completed = false;
    bool m_atRest = false;
    bool m_reducedConfig = false;
    bool m_useController = false;
    qreal m_intervalStart = 0;
    PageEntranceWatch m_page;
};

} // namespace quorvalis
