/*
 * Works out what to spotlight for the current tour stop and where its card goes, and turns the
 * card's buttons into tour and router calls. A provider change runs rebuild(), which copies the
 * stop and may start waitAndScroll(); relayout() then computes m_holes and m_card and emits
 * changed(). While m_waiting is true the holes stay empty. After a layout, a check rides on the
 * window's frames and lays out again if the anchors moved. m_waitStop names the stop a wait was
 * started for, and a resumed wait compares against it before acting.
 */
#include "tour_overlay_controller.h"

#include "core/navigation/router.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/tour/tour_stops.h"
#include "tour_anchor.h"

#include <QEasingCurve>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QTimer>
#include <qcorosignal.h>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcTourOverlay, "quorvalis.tour")

namespace {

// Accepts null. An item of zero width or height counts as not shown, so a view that is created but
// not yet laid out keeps the wait polling.
bool onScreen(const QQuickItem *item)
{
    return item && item->window() && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// Tests by class name, which also matches subclasses such as ListView. The item must not be null.
bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

} // namespace

TourOverlayController::TourOverlayController(QObject *parent) : QObject(parent)
{ }

TourOverlayController::~TourOverlayController()
{
    QObject::disconnect(m_checkConnection);
}

QObject *TourOverlayController::tourObject() const
{
    return m_tour.data();
}

// An object of another type casts to null, which detaches the current tour and lets rebuild()
// clear the overlay.
void TourOverlayController::setTourObject(QObject *tour)
{
    auto *provider = qobject_cast<TourProvider *>(tour);
    if (provider == m_tour)
        return;
    QObject::disconnect(m_tourConnection);
    m_tour = provider;
    if (m_tour)
        m_tourConnection = connect(m_tour, &TourProvider::changed, this, &TourOverlayController::rebuild);
    Q_EMIT inputsChanged();
    rebuild();
}

QObject *TourOverlayController::routerObject() const
{
    return m_router.data();
}

void TourOverlayController::setRouterObject(QObject *router)
{
    m_router = qobject_cast<Router *>(router);
    Q_EMIT inputsChanged();
}

void TourOverlayController::setOverlay(QQuickItem *overlay)
{
    if (overlay == m_overlay)
        return;
    // Drops the size connections to the old overlay, which would otherwise go on triggering
    // layouts.
    if (m_overlay)
        m_overlay->disconnect(this);
    m_overlay = overlay;
    if (m_overlay) {
        connect(m_overlay, &QQuickItem::widthChanged, this, &TourOverlayController::relayout);
        connect(m_overlay, &QQuickItem::heightChanged, this, &TourOverlayController::relayout);
    }
    Q_EMIT inputsChanged();
    rebuild();
}

void TourOverlayController::setCardMaxWidth(double width)
{
    if (qFuzzyCompare(width, m_cardMaxWidth))
        return;
    m_cardMaxWidth = width;
    Q_EMIT inputsChanged();
    relayout();
}

void TourOverlayController::setCardHeight(double height)
{
    if (qFuzzyCompare(height, m_cardHeight))
        return;
    m_cardHeight = height;
    Q_EMIT inputsChanged();
    relayout();
}

void TourOverlayController::setClearTop(double top)
{
    if (qFuzzyCompare(top, m_clearTop))
        return;
    m_clearTop = top;
    Q_EMIT inputsChanged();
    relayout();
}

QVariantList TourOverlayController::holesForQml() const
{
    QVariantList out;
    for (const QRectF &hole : m_holes)
        out << hole;
    return out;
}

Clock &TourOverlayController::clock() const
{
    return m_clock ? *m_clock : Clock::system();
}

// Runs on each provider change, so it must cope with being called again for the same stop. With no
// active tour or an index out of range it clears everything, and emits changed() only if something
// was showing.
void TourOverlayController::rebuild()
{
    if (!m_tour || !m_tour->isActive() || m_tour->stopIndex() < 0 || m_tour->stopIndex() >= kTourStopCount) {
        m_waitStop.reset();
        m_waiting = false;
        if (m_stop || !m_holes.isEmpty()) {
            m_stop.reset();
            m_holes.clear();
            m_card = {};
            m_wiring = {};
            Q_EMIT changed();
        }
        return;
    }
    const TourStop &stop = kTourStops().at(m_tour->stopIndex());
    m_stop = stop;
    m_wiring = tourCardWiring(stop);
    // A wait starts only when m_waitStop differs from this stop, so repeated changes during one
    // stop do not scroll again. The start is put off by a frame to let the page settle.
    if (stop.scrollAnchorIntoView && stop.primaryAnchorKey() && m_waitStop != stop.index) {
        m_waitStop = stop.index;
        m_waiting = true;
        const int index = stop.index;
        afterNextFrame(
            [this, index] { runDetached(waitAndScroll(index), QStringLiteral("TourOverlay.waitAndScroll")); });
    } else if (m_waitStop != stop.index) {
        // A wait for a stop that was left ends without effect; it must not
        // hold back the card of the stop now shown.
        m_waiting = false;
    }
    relayout();
}

void TourOverlayController::relayout()
{
    if (!m_stop) {
        Q_EMIT changed();
        return;
    }
    // No holes while waiting, so the card is placed without an anchor instead of next to a view
    // that is about to scroll.
    m_holes = m_waiting ? QList<QRectF>() : resolveHoles();
    const QSizeF size = m_overlay ? m_overlay->size() : QSizeF();
    // The first hole alone steers the card; further holes are only spotlighted.
    const std::optional<QRectF> anchor = m_holes.isEmpty() ? std::nullopt : std::optional(m_holes.first());
    m_card = placeTourCard(m_stop->placement, size, m_cardMaxWidth, anchor, m_cardHeight, m_clearTop);
    Q_EMIT changed();
    scheduleAnchorCheck();
}

QList<QRectF> TourOverlayController::resolveHoles() const
{
    // The overlay itself may not be visible yet: it shows once a stop is set.
    if (!m_stop || !m_overlay || !m_overlay->window())
        return {};
    QList<QRectF> anchors;
    for (const TourAnchorKey &key : m_stop->anchorKeys) {
        QQuickItem *item = TourAnchorRegistry::instance().itemFor(key);
        // Views in another window are skipped because their position cannot be related to this
        // overlay.
        if (!onScreen(item) || item->window() != m_overlay->window())
            continue;
        // Mapping both corners, not just the origin, takes any scaling between the item and the
        // overlay into account.
        const QPointF topLeft = m_overlay->mapFromItem(item, QPointF(0, 0));
        const QPointF bottomRight = m_overlay->mapFromItem(item, QPointF(item->width(), item->height()));
        anchors << QRectF(topLeft, bottomRight);
    }
    return tourSpotlightHoles(anchors, m_overlay->size());
}

// m_checkScheduled allows one pending check at a time, however often relayout() runs. The queued
// connection matters because frameSwapped may be emitted on the render thread.
void TourOverlayController::scheduleAnchorCheck()
{
    if (m_checkScheduled || !m_overlay || !m_overlay->window())
        return;
    m_checkScheduled = true;
    // Rides on frames drawn anyway: this asks for none.
    m_checkConnection = connect(
        m_overlay->window(), &QQuickWindow::frameSwapped, this,
        [this] {
            QObject::disconnect(m_checkConnection);
            checkAnchors();
        },
        Qt::QueuedConnection);
}

void TourOverlayController::checkAnchors()
{
    // Cleared first, so that relayout() or the call below can schedule the next check. Without an
    // overlay or stop the chain ends here, and a later relayout() restarts it.
    m_checkScheduled = false;
    if (!m_overlay || !m_stop)
        return;
    if (!m_waiting && tourSpotlightMoved(m_holes, resolveHoles())) {
        relayout();
        return;
    }
    scheduleAnchorCheck();
}

// Runs the action once. A window that is missing or not exposed may never swap a frame, so a zero
// timer stands in for it.
void TourOverlayController::afterNextFrame(std::function<void()> action)
{
    QQuickWindow *window = m_overlay ? m_overlay->window() : nullptr;
    if (!window || !window->isExposed()) {
        QTimer::singleShot(0, this, std::move(action));
        return;
    }
    // The lambda needs its own connection handle, which exists only after connect() returns; the
    // shared pointer lets it read the handle later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        window, &QQuickWindow::frameSwapped, this,
        [connection, action = std::move(action)] {
            QObject::disconnect(*connection);
            action();
        },
        Qt::QueuedConnection);
    // Requests a frame, since an idle window would not draw one and the action would never run.
    window->update();
}

// The stop must have a primary anchor key, which rebuild() checks before starting this. The
// controller, overlay or current stop can change during any co_await, so all three are tested
// again after each one, with self first because members may not be touched once it is gone.
QCoro::Task<> TourOverlayController::waitAndScroll(int stop)
{
    QPointer<TourOverlayController> self(this);
    const std::optional<TourAnchorKey> key = kTourStops().at(stop).primaryAnchorKey();
    QPointer<QQuickItem> anchor;
    for (int poll = 0; poll < kAnchorPolls; ++poll) {
        if (!self || !m_overlay)
            co_return;
        if (m_waitStop != stop)
            co_return;
        anchor = TourAnchorRegistry::instance().itemFor(*key);
        if (onScreen(anchor))
            break;
        anchor = nullptr;
        // Sleeps on clock(), so a substituted clock controls the polling time.
        co_await clock().sleep(kAnchorPollInterval);
    }
    if (!self || !m_overlay || m_waitStop != stop)
        co_return;
    if (!anchor)
        qCDebug(lcTourOverlay).noquote() << "[TOUR] anchor of stop" << stop
                                         << "never appeared; shown without spotlight";
    else
        co_await scrollIntoView(anchor);
    if (!self || !m_overlay || m_waitStop != stop)
        co_return;
    // One more frame passes before the spotlight is measured, so it uses the position after
    // scrolling. This also runs when the anchor never appeared, which ends the wait and shows the
    // card alone.
    afterNextFrame([this, stop] {
        if (m_waitStop != stop)
            return;
        m_waiting = false;
        relayout();
    });
}

// Scrolls every Flickable around the anchor, not just the nearest, and returns when the animations
// have ended.
QCoro::Task<> TourOverlayController::scrollIntoView(QQuickItem *anchor)
{
    QList<QPointer<QPropertyAnimation>> running;
    for (QQuickItem *parent = anchor->parentItem(); parent; parent = parent->parentItem()) {
        if (!isFlickable(parent))
            continue;
        auto *content = parent->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const double viewport = parent->height();
        const double contentHeight = parent->property("contentHeight").toDouble();
        const double anchorTop = content->mapFromItem(anchor, QPointF(0, 0)).y();
        // Leaves a tenth of the viewport above the anchor, within the scroll range. With a
        // viewport of 600 and content of 2000, an anchor at 900 gives 840, while one at 1900 gives
        // 1840, cut to 1400. Content shorter than the viewport gives 0.
        const double target = std::max(0.0, std::min(anchorTop - 0.1 * viewport, contentHeight - viewport));
        const double current = parent->property("contentY").toDouble();
        if (std::abs(target - current) < 0.5)
            continue;
        // Owned here and deleted after the wait: an animation that deletes
        // itself when stopped is gone before an awaiter of its end resumes.
        auto *animation = new QPropertyAnimation(parent, "contentY", this);
        animation->setDuration(int(kScrollDuration.count()));
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(current);
        animation->setEndValue(target);
        animation->start();
        running << animation;
    }
    // The animations run side by side, so one may finish while another is awaited. The state test
    // skips it, because its finished signal would not come again.
    for (const QPointer<QPropertyAnimation> &animation : running) {
        if (animation && animation->state() == QAbstractAnimation::Running)
            co_await qCoro(animation.data(), &QPropertyAnimation::finished);
    }
    for (const QPointer<QPropertyAnimation> &animation : running) {
        if (animation)
            animation->deleteLater();
    }
}

void TourOverlayController::go(const QString &location)
{
    if (m_router)
        m_router->go(location);
}

// Acts on the wiring worked out in rebuild(). Where a case changes page, it navigates first and
// moves the tour a frame later, with a guarded pointer in case the provider is gone by then.
void TourOverlayController::primary()
{
    if (!m_tour || !m_stop)
        return;
    QPointer<TourProvider> tour = m_tour;
    switch (m_wiring.primary) {
    case TourPrimaryAction::none:
        return;
    case TourPrimaryAction::next:
        tour->next();
        return;
    case TourPrimaryAction::continueToGameAnalysis:
        go(QStringLiteral("/game-analysis"));
        afterNextFrame([tour] {
            if (tour)
                tour->jumpToGameAnalysis();
        });
        return;
    case TourPrimaryAction::leaveSessionSummary:
        // The mini tour ends here without any navigation; the full tour goes on to game analysis.
        if (tour->isSessionEndMiniTour()) {
            runDetached(tour->completeMiniTour(), QStringLiteral("TourProvider.completeMiniTour"));
            return;
        }
        // Runs detached, so the page change does not wait for it to complete.
        runDetached(tour->markSessionEndStopsSeen(), QStringLiteral("TourProvider.markSessionEndStopsSeen"));
        go(QStringLiteral("/game-analysis"));
        afterNextFrame([tour] {
            if (tour)
                tour->jumpToGameAnalysis();
        });
        return;
    case TourPrimaryAction::continueToSettings:
        go(QStringLiteral("/settings"));
        afterNextFrame([tour] {
            if (tour)
                tour->next();
        });
        return;
    }
}

// Does nothing when the current stop's wiring offers no way back.
void TourOverlayController::goBack()
{
    if (m_tour && m_wiring.back)
        m_tour->back();
}

void TourOverlayController::skipTour()
{
    if (m_tour && m_stop)
        runDetached(m_tour->skip(), QStringLiteral("TourProvider.skip"));
}

} // namespace quorvalis
