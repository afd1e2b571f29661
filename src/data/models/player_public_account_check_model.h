#pragma once

// The backend's public-profile verdict for one player, and the unlocked
// verdict the application keeps per player between runs.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvalis {

// The "status" values the application acts on; any other value gets none
// of their treatments.
namespace public_check_status {
inline constexpr int kNoData = 0;
inline constexpr int kUnlocked = 1;
inline constexpr int kUnlockedAlt = 14;
inline constexpr int kMatchDataPrivate = 15;
inline constexpr int kNoEligibleMatch = 16;
inline bool isUnlocked(int status)
{
    return status == kUnlocked || status == kUnlockedAlt;
}
} // namespace public_check_status

struct PlayerPublicAccountCheckModel
{
    // Absent or unreadable gives 0 (no verdict).
    int status = 0;
    // Carried and stored, never interpreted.
    std::optional<QString> resultType;
    // Only a value of 1 or more is kept.
    std::optional<int> refreshAfterSeconds;
    // The server started a re-check; ask again after the delay.
    bool refreshInProgress = false;
    // A provisional verdict that must not replace a view the player has.
    bool retryable = false;

    // Reads an answer object leniently; never throws.
    static PlayerPublicAccountCheckModel fromJson(const Json &object);
    bool operator==(const PlayerPublicAccountCheckModel &) const = default;
};

// A stored unlocked verdict, trusted for a day.
struct PublicCheckUnlock
{
    int status = 0;
    std::optional<QString> resultType;
    QDateTime checkedAt; // UTC

    // None for missing, empty, malformed or mistyped text.
    static std::optional<PublicCheckUnlock> tryParse(const std::optional<QString> &text);
    Json toJson() const;
    bool operator==(const PublicCheckUnlock &) const = default;
};

} // namespace quorvalis
