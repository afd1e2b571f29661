#pragma once

// The tour's 31 stops in order. Their numbers follow from that order, and
// the tour's progress, the overlay and the screens that place anchors compare
// against them, so the order is a contract.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

inline constexpr int kTourStopCount = 31;

struct TourStopFlags
{
    bool skippable = true;
    bool scrollAnchorIntoView = false;
    bool actionDriven = false;
};

// A stop not yet numbered (index -1), its texts looked up under `copyId`.
TourStop makeTourStop(const QString &copyId, const TourAnchorKey &anchor, TourPlacement placement, TourStopFlags flags);

// Built on first use and kept for the life of the process; throws the copy's
// missing-entry error when the copy has not been loaded.
const QList<TourStop> &kTourStops();

// Every key a screen may place, stops' keys and the goals header's.
const QList<TourAnchorKey> &tourAnchorKeys();
bool isTourAnchorLabel(const QString &label);

// The list built afresh, for tests that swap the copy.
QList<TourStop> buildTourStops();

} // namespace quorvalis
