/*
 * Pure functions that decide what the tour card offers at a stop, where the card and its arrow go,
 * and which rectangles the spotlight leaves open. They keep no state, so a result depends only on
 * the arguments. For placement, a missing anchor outranks the stop's own rule, and the anchored
 * rules measure from the anchor's box in overlay pixels. The stop numbers used here are positions
 * in the built stop list, so reordering that list means changing them too.
 */
#include "presentation/widgets/tour/tour_overlay_rules.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

constexpr double kSide = 16;
constexpr double kCardGap = 14;
// The anchored centred rule's stand-in for the card's height.
constexpr double kAssumedCardHeight = 210;

// Unlike std::clamp, a range that closed up (an overlay narrower than the
// card) gives its lower end instead of undefined behaviour.
double clampTo(double value, double low, double high)
{
    // The lower bound is applied last and therefore wins. An overlay 300 wide with a card 320 wide
    // gives the range 16 to -36, and the result is 16.
    return std::max(low, std::min(value, high));
}

// A stop whose anchor is not on screen, whatever its placement: centred,
// without an arrow, and below the band at the top that the card must leave
// clear (the tab bar), so it hides nothing the player navigates with.
TourCardPlacement unanchoredCard(QSizeF overlay, double w, double cardHeight, double clearTop)
{
    TourCardPlacement card;
    // The width shrinks to keep 16 pixels free on both sides, and never goes below zero. The
    // anchored rules keep the full width instead.
    card.width = std::min(w, std::max(0.0, overlay.width() - 2 * kSide));
    card.left = (overlay.width() - card.width) / 2;
    // Alignment -0.2: a fifth of the way from the centre to the top.
    const double centred = std::max(0.0, (overlay.height() - cardHeight) / 2 * 0.8);
    // With an overlay 600 high and a card 200 high, centred is 160. A band of 48 asks for at least
    // 64, so 160 stands; a band of 200 moves the card down to 216.
    card.top = clearTop > 0 ? std::max(centred, clearTop + kSide) : centred;
    return card;
}

TourCardPlacement belowRule(QSizeF overlay, double w, QRectF anchor)
{
    TourCardPlacement card;
    const double centreX = anchor.center().x();
    card.width = w;
    // The card is centred under the anchor until it meets a side margin. With an anchor centred at
    // 100, a card 320 wide and an overlay 1000 wide, -60 becomes 16.
    card.left = clampTo(centreX - w / 2, kSide, overlay.width() - w - kSide);
    card.top = anchor.bottom() + 24;
    TourArrowPlacement arrow;
    // The arrow follows the anchor rather than the card, so it still points at the anchor after
    // the card was pushed sideways: in the same example it starts at 90.4. It stays 14 pixels
    // inside the card's ends. Starting 12 below the anchor and being 12 high, it ends exactly at
    // the card's top.
    arrow.topLeft = QPointF(clampTo(centreX - TourArrowPlacement::width / 2, card.left + 14,
                                card.left + w - TourArrowPlacement::width - 14),
        anchor.bottom() + 12);
    card.arrow = arrow;
    return card;
}

TourCardPlacement centredRule(QSizeF overlay, double w, const QRectF &anchor)
{
    const double width = overlay.width();
    const double height = overlay.height();
    TourCardPlacement card;
    card.width = w;
    // An anchor taller than 60 % of the overlay leaves little room above or below, so the sides
    // are tried first, right before left. A card 320 wide needs 350 free pixels beside the anchor:
    // the gap of 14, the card and the margin of 16. If neither side has them, the vertical rule
    // below decides.
    if (anchor.height() > 0.6 * height) {
        const double top
            = clampTo(anchor.center().y() - kAssumedCardHeight / 2, kSide, height - kAssumedCardHeight - kSide);
        if (width - anchor.right() - kCardGap >= w + kSide) {
            card.left = anchor.right() + kCardGap;
            card.top = top;
            return card;
        }
        if (anchor.left() - kCardGap >= w + kSide) {
            card.left = anchor.left() - w - kCardGap;
            card.top = top;
            return card;
        }
    }
    const double roomBelow = height - anchor.bottom() - kCardGap;
    const double roomAbove = anchor.top() - kCardGap;
    // Below is preferred, then above, then the roomier side. In an overlay 800 high, an anchor
    // from 300 to 600 leaves 186 below and 286 above, so the card's top is 300 - 210 - 14 = 76. In
    // the last branch the room above is under 210, which makes the unclamped top negative, so the
    // card lands at 16.
    if (roomBelow >= kAssumedCardHeight)
        card.top = anchor.bottom() + kCardGap;
    else if (roomAbove >= kAssumedCardHeight)
        card.top = anchor.top() - kAssumedCardHeight - kCardGap;
    else if (roomBelow >= roomAbove)
        card.top = anchor.bottom() + kCardGap;
    else
        card.top = clampTo(anchor.top() - kAssumedCardHeight - kCardGap, kSide, height - kAssumedCardHeight);
    card.left = clampTo(anchor.center().x() - w / 2, kSide, width - w - kSide);
    return card;
}

} // namespace

bool isTourScreenBoundaryStop(int stop)
{
    return stop == 7 || stop == 15 || stop == 18 || stop == 20 || stop == 24;
}

TourCardWiring tourCardWiring(const TourStop &stop)
{
    TourCardWiring wiring;
    // These stops return early so that the general rule after the switch cannot replace their
    // action. Stop 14 offers neither Back nor Skip, whatever its flags say.
    switch (stop.index) {
    case 14:
        wiring.primary = TourPrimaryAction::continueToGameAnalysis;
        return wiring;
    case 17:
        wiring.primary = TourPrimaryAction::leaveSessionSummary;
        wiring.back = true;
        wiring.skip = stop.skippable;
        return wiring;
    case 23:
        wiring.primary = TourPrimaryAction::continueToSettings;
        wiring.back = true;
        return wiring;
    default:
        break;
    }
    // An action-driven stop gets no primary button and no Back, because the real control advances
    // it. Skip still follows the stop's flag.
    wiring.primary = stop.actionDriven ? TourPrimaryAction::none : TourPrimaryAction::next;
    wiring.back = !stop.actionDriven && stop.index != 0 && !isTourScreenBoundaryStop(stop.index);
    wiring.skip = stop.skippable;
    return wiring;
}

TourCardPlacement placeTourCard(TourPlacement placement, QSizeF overlay, double cardMaxWidth,
    std::optional<QRectF> anchor, double cardHeight, double clearTop)
{
    // Tested before the anchor, so the welcome stop gets an empty placement even if a rectangle is
    // passed.
    if (placement == TourPlacement::welcomeModal)
        return {};
    if (!anchor)
        return unanchoredCard(overlay, cardMaxWidth, cardHeight, clearTop);
    if (placement == TourPlacement::belowAnchor)
        return belowRule(overlay, cardMaxWidth, *anchor);
    return centredRule(overlay, cardMaxWidth, *anchor);
}

// Gives one hole per anchor in the same order. An anchor outside the overlay is not dropped but
// collapses to zero width or height: with an overlay 800 wide, one from 900 to 950 has both edges
// at 800. One from -10 to 50 grows to -12 to 52 and is cut to 0 to 52.
QList<QRectF> tourSpotlightHoles(const QList<QRectF> &anchors, QSizeF overlay)
{
    QList<QRectF> holes;
    holes.reserve(anchors.size());
    for (const QRectF &anchor : anchors) {
        const QRectF grown = anchor.adjusted(-2, -2, 2, 2);
        const double left = clampTo(grown.left(), 0, overlay.width());
        const double right = clampTo(grown.right(), 0, overlay.width());
        const double top = clampTo(grown.top(), 0, overlay.height());
        const double bottom = clampTo(grown.bottom(), 0, overlay.height());
        holes << QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    return holes;
}

// Holes are compared pairwise by position, so the same rectangles in another order count as moved
// if they differ by more than the tolerance. A shift of exactly 0.5 does not count.
bool tourSpotlightMoved(const QList<QRectF> &before, const QList<QRectF> &after)
{
    if (before.size() != after.size())
        return true;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QRectF &a = before[i];
        const QRectF &b = after[i];
        if (std::abs(a.left() - b.left()) > 0.5 || std::abs(a.top() - b.top()) > 0.5
            || std::abs(a.right() - b.right()) > 0.5 || std::abs(a.bottom() - b.bottom()) > 0.5)
            return true;
    }
    return false;
}

} // namespace quorvalis
