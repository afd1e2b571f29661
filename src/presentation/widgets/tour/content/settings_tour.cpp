/*
 * Defines seven anchors and the ordered stops that walk through them. Every stop asks to be
 * scrolled into view, which matters on a long page: the overlay polls for the anchor, scrolls the
 * Flickables around it and only then cuts the spotlight. The first three stops place the card
 * below the anchor, the other four use the centered placement.
 */
#include "presentation/widgets/tour/content/settings_tour.h"

#include "presentation/widgets/tour/tour_stops.h"

namespace quorvalis {

// Each key is a static local, made once; callers get a reference and must not expect a fresh
// object.
const TourAnchorKey &SettingsTour::voiceChange()
{
    static const TourAnchorKey key { QStringLiteral("tour_settings_voice_change") };
    return key;
}

const TourAnchorKey &SettingsTour::voiceFeedback()
{
    static const TourAnchorKey key { QStringLiteral("tour_settings_voice_feedback") };
    return key;
}

const TourAnchorKey &SettingsTour::voiceVolume()
{
    static const TourAnchorKey key { QStringLiteral("tour_settings_voice_volume") };
    return key;
}

const TourAnchorKey &SettingsTour::roleHotkeys()
{
    static const TourAnchorKey key { QStringLiteral("tour_settings_role_hotkeys") };
    return key;
}

const TourAnchorKey &SettingsTour::appUpdates()
{
    static const TourAnchorKey key { QStringLiteral("tour_settings_app_updates") };
    return key;
}

const TourAnchorKey &SettingsTour::troubleshooting()
{
    static const TourAnchorKey key { QStringLiteral("tour_settings_troubleshooting") };
    return key;
}

// Changing a label here means changing the matching TourAnchor.key in QML too, since the registry
// compares whole strings.
const TourAnchorKey &SettingsTour::deleteAccount()
{
    static const TourAnchorKey key { QStringLiteral("tour_settings_delete_account") };
    return key;
}

// Builds a new list on each call. The last entry has skippable set to false, unlike the six before
// it, so moving it or adding one after it changes where that flag takes effect.
QList<TourStop> SettingsTour::stops()
{
    return {
        makeTourStop(QStringLiteral("settings.voice_change"), voiceChange(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("settings.voice_feedback"), voiceFeedback(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("settings.voice_volume"), voiceVolume(), TourPlacement::belowAnchor,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("settings.role_hotkeys"), roleHotkeys(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("settings.app_updates"), appUpdates(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("settings.troubleshooting"), troubleshooting(), TourPlacement::centered,
            { .skippable = true, .scrollAnchorIntoView = true, .actionDriven = false }),
        makeTourStop(QStringLiteral("settings.delete_account"), deleteAccount(), TourPlacement::centered,
            { .skippable = false, .scrollAnchorIntoView = true, .actionDriven = false }),
    };
}

} // namespace quorvalis
