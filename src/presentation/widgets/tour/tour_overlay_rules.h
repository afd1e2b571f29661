#pragma once

// The tour overlay's rules without a view: what the card offers at a stop,
// where it goes, and where the spotlight holes are. Sizes are pixels of the
// overlay; the card's width is its maximum width.

#include "presentation/widgets/tour/tour_stop.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quorvalis {

// What the card's primary button does.
enum class TourPrimaryAction {
    none,
    next,
    // Stop 14: "/game-analysis", then the tour jumps there after the frame.
    continueToGameAnalysis,
    // Stop 17: ends the mini tour, or marks the session stops seen and goes
    // on at the game analysis.
    leaveSessionSummary,
    // Stop 23: "/settings", then next after the frame.
    continueToSettings,
};

struct TourCardWiring
{
    TourPrimaryAction primary = TourPrimaryAction::none;
    bool back = false;
    bool skip = false;
};

// The first stops on a new screen: Back would leave the screen.
bool isTourScreenBoundaryStop(int stop);

// The welcome stop has no card; its modal offers next and skip.
TourCardWiring tourCardWiring(const TourStop &stop);

struct TourArrowPlacement
{
    QPointF topLeft;
    static constexpr double width = 19.2;
    static constexpr double height = 12;
};

struct TourCardPlacement
{
    double left = 0;
    double top = 0;
    double width = 0;
    std::optional<TourArrowPlacement> arrow;
};

// Without an anchor (its view is not on screen) every placement gives the
// same card: centred, no arrow, its top below `clearTop` (the band at the
// overlay's top that holds the tab bar). `cardHeight` is the card's laid-out
// height; only that card uses it (the anchored rules reckon with a fixed 210).
TourCardPlacement placeTourCard(TourPlacement placement, QSizeF overlay, double cardMaxWidth,
    std::optional<QRectF> anchor, double cardHeight, double clearTop = 0);

// Anchor boxes in overlay coordinates to holes: 2 pixels larger on every
// side, clamped to the overlay.
QList<QRectF> tourSpotlightHoles(const QList<QRectF> &anchors, QSizeF overlay);

// True when the holes changed in number or any edge moved by more than half
// a pixel.
bool tourSpotlightMoved(const QList<QRectF> &before, const QList<QRectF> &after);

} // namespace quorvalis
