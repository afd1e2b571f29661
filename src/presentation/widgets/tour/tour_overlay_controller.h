#pragma once

// Drives the tour overlay from the tour's progress: the stop to show, its
// card and where it goes, the spotlight holes over the anchored views, the
// wait for an anchor that is not laid out yet, and the card's actions.

#include "presentation/widgets/tour/tour_overlay_rules.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class Clock;
class Router;
class TourProvider;

class TourOverlayController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Typed as QObject: the tour and the router come from C++ through QML.
    Q_PROPERTY(QObject *tour READ tourObject WRITE setTourObject NOTIFY inputsChanged)
    Q_PROPERTY(QObject *router READ routerObject WRITE setRouterObject NOTIFY inputsChanged)
    Q_PROPERTY(QQuickItem *overlay READ overlay WRITE setOverlay NOTIFY inputsChanged)
    Q_PROPERTY(double cardMaxWidth READ cardMaxWidth WRITE setCardMaxWidth NOTIFY inputsChanged)
    Q_PROPERTY(double cardHeight READ cardHeight WRITE setCardHeight NOTIFY inputsChanged)
    // The band at the overlay's top (the tab bar) that a card without an
    // anchor leaves clear.
    Q_PROPERTY(double clearTop READ clearTop WRITE setClearTop NOTIFY inputsChanged)

    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int stopIndex READ stopIndex NOTIFY changed)
    Q_PROPERTY(int placement READ placement NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(bool showPrimary READ showPrimary NOTIFY changed)
    Q_PROPERTY(bool showBack READ showBack NOTIFY changed)
    Q_PROPERTY(bool showSkip READ showSkip NOTIFY changed)
    Q_PROPERTY(bool passThrough READ passThrough NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QVariantList holes READ holesForQml NOTIFY changed)
    Q_PROPERTY(double cardLeft READ cardLeft NOTIFY changed)
    Q_PROPERTY(double cardTop READ cardTop NOTIFY changed)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(bool arrowShown READ arrowShown NOTIFY changed)
    Q_PROPERTY(double arrowX READ arrowX NOTIFY changed)
    Q_PROPERTY(double arrowY READ arrowY NOTIFY changed)

public:
    // How long a stop waits for its anchor's layout before its card shows
    // anyway, without a spotlight: long enough for a page that is building,
    // short enough that a stop whose view is missing never looks frozen.
    static constexpr std::chrono::milliseconds kAnchorWaitLimit { 1000 };
    static constexpr std::chrono::milliseconds kAnchorPollInterval { 100 };
    static constexpr int kAnchorPolls = int(kAnchorWaitLimit / kAnchorPollInterval);
    static constexpr std::chrono::milliseconds kScrollDuration { 240 };

    explicit TourOverlayController(QObject *parent = nullptr);
    ~TourOverlayController() override;

    // Tests: the wait's clock (the system clock otherwise).
    void setClock(Clock *clock) { m_clock = clock; }

    QObject *tourObject() const;
    void setTourObject(QObject *tour);
    QObject *routerObject() const;
    void setRouterObject(QObject *router);
    QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *overlay);
    double cardMaxWidth() const { return m_cardMaxWidth; }
    void setCardMaxWidth(double width);
    double cardHeight() const { return m_cardHeight; }
    void setCardHeight(double height);
    double clearTop() const { return m_clearTop; }
    void setClearTop(double top);

    bool active() const { return m_stop.has_value(); }
    int stopIndex() const { return m_stop ? m_stop->index : -1; }
    int placement() const { return m_stop ? int(m_stop->placement) : -1; }
    QString title() const { return m_stop ? m_stop->title : QString(); }
    QString body() const { return m_stop ? m_stop->body : QString(); }
    QString primaryLabel() const { return m_stop ? m_stop->primaryButtonLabel : QString(); }
    bool showPrimary() const { return m_wiring.primary != TourPrimaryAction::none; }
    bool showBack() const { return m_wiring.back; }
    bool showSkip() const { return m_wiring.skip; }
    bool passThrough() const { return m_stop && m_stop->actionDriven; }
    bool waiting() const { return m_waiting; }
    const QList<QRectF> &holes() const { return m_holes; }
    QVariantList holesForQml() const;
    double cardLeft() const { return m_card.left; }
    double cardTop() const { return m_card.top; }
    double cardWidth() const { return m_card.width; }
    bool arrowShown() const { return m_card.arrow.has_value(); }
    double arrowX() const { return m_card.arrow ? m_card.arrow->topLeft.x() : 0; }
    double arrowY() const { return m_card.arrow ? m_card.arrow->topLeft.y() : 0; }

    Q_INVOKABLE void primary();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void skipTour();

    // The anchor check, run after a frame that was drawn anyway; public so a
    // test can run one without a window.
    void checkAnchors();

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void rebuild();
    void relayout();
    QList<QRectF> resolveHoles() const;
    void scheduleAnchorCheck();
    void afterNextFrame(std::function<void()> action);
    QCoro::Task<> waitAndScroll(int stop);
    QCoro::Task<> scrollIntoView(QQuickItem *anchor);
    void go(const QString &location);
    Clock &clock() const;

    QPointer<TourProvider> m_tour;
    QPointer<Router> m_router;
    QPointer<QQuickItem> m_overlay;
    Clock *m_clock = nullptr;
    double m_cardMaxWidth = 320;
    double m_cardHeight = 0;
    double m_clearTop = 0;

    std::optional<TourStop> m_stop;
    TourCardWiring m_wiring;
    QList<QRectF> m_holes;
    TourCardPlacement m_card;
    std::optional<int> m_waitStop;
    bool m_waiting = false;
    bool m_checkScheduled = false;
    QMetaObject::Connection m_tourConnection;
    QMetaObject::Connection m_checkConnection;
};

} // namespace quorvalis
