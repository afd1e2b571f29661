/*
 * Declares the anchor keys and the stop list built from them; the class holds no state, so
 * everything is static and needs no instance.
 */
#pragma once

// The settings page.

#include "presentation/widgets/tour/tour_stop.h"

namespace quorvalis {

class SettingsTour
{
public:
    static const TourAnchorKey &voiceChange();
    static const TourAnchorKey &voiceFeedback();
    static const TourAnchorKey &voiceVolume();
    static const TourAnchorKey &roleHotkeys();
    static const TourAnchorKey &appUpdates();
    static const TourAnchorKey &troubleshooting();
    static const TourAnchorKey &deleteAccount();

    static QList<TourStop> stops();
};

} // namespace quorvalis
