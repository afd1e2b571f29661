#pragma once

// The coach version syntax: "1.8.3" or "1.8.3+12". Application version texts
// (formatAppVersion) share it, so both take part in one comparison.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace quorvalis {

struct CoachVersion
{
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    qint64 build = 0;

    // Always carries the build part: 1.8.3 prints as "1.8.3+0".
    QString toString() const;

    friend bool operator==(const CoachVersion &, const CoachVersion &) = default;
};

size_t qHash(const CoachVersion &version, size_t seed = 0) noexcept;

// None for any text outside the syntax, and for a digit run that does not
// fit a signed 64-bit integer (such a text is unusable, not a crash).
std::optional<CoachVersion> parseCoachVersion(const QString &text);

// Negative when a is lower, 0 when equal, positive when higher; unparsable
// texts count as 0.0.0+0. Callers only test the sign.
int compareCoachVersions(const QString &a, const QString &b);

// "2.4.0" and "57" give "2.4.0+57"; an empty build number gives "2.4.0".
QString formatAppVersion(const QString &version, const QString &buildNumber);

} // namespace quorvalis
