#pragma once

// One stop of the guided tour and the keys that name the views it spotlights.

#include <QList>
#include <QString>

#include <optional>

namespace quorvalis {

// The overlay dispatches on this order.
enum class TourPlacement {
    welcomeModal,
    belowAnchor,
    centered,
};

// Names a view on screen that a stop spotlights. A screen places the key on
// the view (`TourAnchor.key` in QML); the overlay finds the view by it. The
// label is the key: two keys with one label are one key.
struct TourAnchorKey
{
    QString label;

    friend bool operator==(const TourAnchorKey &, const TourAnchorKey &) = default;
};

struct TourStop
{
    int index = -1;
    QString title;
    QString body;
    // Empty for the welcome stop, one key for every other stop.
    QList<TourAnchorKey> anchorKeys;
    TourPlacement placement = TourPlacement::centered;
    QString primaryButtonLabel;
    bool skippable = true;
    bool scrollAnchorIntoView = false;
    // Advanced by using the real control under the spotlight.
    bool actionDriven = false;

    std::optional<TourAnchorKey> primaryAnchorKey() const
    {
        if (anchorKeys.isEmpty())
            return std::nullopt;
        return anchorKeys.first();
    }
};

} // namespace quorvalis
