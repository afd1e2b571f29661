/*
 * Turns what the app updaters and the coach report into the wording of the settings page. The
 * functions keep no state, and the relative times take the current time as an argument, so the
 * same input reads the same in a given locale and time zone. The row and status texts are built
 * from small helpers: a missing or invalid time becomes "Never", the beta suffix is added in one
 * place, and failure messages and unreadable check times are clipped before they are shown.
 */
#include "presentation/screens/settings/updates/update_section_texts.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvalis::update_texts {

namespace {

const QString kTimeOfDay = QStringLiteral("MMM d, h:mm AP");
const QString kDate = QStringLiteral("MMM d, yyyy");
// An ISO-8601 stamp is short; anything longer is shown as text, not parsed.
constexpr int kIsoTextLimit = 64;

// Converts to local time before formatting, so a stamp held in UTC shows the hour on the user's
// own clock.
QString localText(const QDateTime &time, const QString &pattern)
{
    return QLocale().toString(time.toLocalTime(), pattern);
}

} // namespace

QString checkedAt(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return QStringLiteral("Never");
    return localText(*time, kTimeOfDay);
}

QString betaVersion(const QString &version, bool beta)
{
    if (!beta || version.isEmpty() || version == QString::fromUtf8(kDash))
        return version;
    return version + QStringLiteral(" Beta");
}

QString versionRow(
    const QString &version, const QString &patchLabel, bool beta, const std::optional<QDateTime> &checked)
{
    // One arg call fills the three places together, so a "%2" inside a version stays as text
    // instead of being replaced by the patch label.
    return QStringLiteral("Version %1, %2. Last checked %3.")
        .arg(betaVersion(version, beta), patchLabel, checkedAt(checked));
}

QString checkButtonLabel(CodePushActivity activity, int progress, bool ownCheckRunning)
{
    // The updater's activity is tested before the section's own check because it comes with a
    // percentage: checking at 40 reads "Checking… 40%" even when ownCheckRunning is set.
    if (activity == CodePushActivity::checking || activity == CodePushActivity::downloading)
        return QStringLiteral("Checking… %1%").arg(progress);
    if (ownCheckRunning)
        return QStringLiteral("Checking…");
    return QStringLiteral("Check now");
}

bool checkButtonBusy(CodePushActivity activity, bool ownCheckRunning)
{
    return ownCheckRunning || activity == CodePushActivity::checking || activity == CodePushActivity::downloading;
}

QString betaSwitchDescription(bool beta)
{
    return beta ? QStringLiteral("On. Beta channel: patches arrive before they reach stable and may be untested.")
                : QStringLiteral("Off. Stable channel: only validated updates.");
}

QString binaryStatus(const BinaryFigures &f)
{
    const QString &s = f.state;
    if (s == u"checking")
        return QStringLiteral("Checking…");
    if (s == u"available")
        return QStringLiteral("Update available");
    if (s == u"downloading") {
        // Clamping does not remove NaN, so a progress that is not finite counts as 0 first.
        // Rounding down keeps 0.996 at 99%, and 100% appears only when the share reaches 1.
        const double share = std::isfinite(f.progress) ? std::clamp(f.progress, 0.0, 1.0) : 0.0;
        return QStringLiteral("Downloading %1%").arg(int(std::floor(share * 100)));
    }
    if (s == u"verifying")
        return QStringLiteral("Verifying download");
    if (s == u"ready") {
        // Waiting is shown only when an install was requested and something blocks it; a blocked
        // reason alone still reads as ready to restart.
        return f.applyRequested && f.blockedReason ? QStringLiteral("Ready. Waiting for Dota 2 to close")
                                                   : QStringLiteral("Ready. Restart to update");
    }
    if (s == u"applying")
        return QStringLiteral("Installing…");
    if (s == u"failed") {
        return QStringLiteral("Failed (%1): %2")
            .arg(f.stage.isEmpty() ? QStringLiteral("unknown") : f.stage, clipped(f.failure));
    }
    // "idle" ends here, and so does any state name not matched above.
    return QStringLiteral("Up to date");
}

bool binaryStatusIsError(const BinaryFigures &f)
{
    return f.state == u"failed";
}

QString binaryAppVersion(const BinaryFigures &f)
{
    return betaVersion(f.installedVersion, f.channel == u"staging");
}

QString binaryReleaseChannel(const BinaryFigures &f)
{
    return f.channel == u"staging" ? QStringLiteral("Beta") : QStringLiteral("Stable");
}

QString binaryLatestRelease(const BinaryFigures &f)
{
    // An empty offered version counts as no offer.
    return f.offerVersion && !f.offerVersion->isEmpty() ? *f.offerVersion : QStringLiteral("Up to date");
}

bool binaryCheckBusy(const BinaryFigures &f)
{
    return f.state == u"checking" || f.state == u"downloading" || f.state == u"verifying" || f.state == u"applying";
}

QString relativeTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return QStringLiteral("Never");
    // Negative when the time lies ahead of `now`, for example after a clock change; such a time is
    // shown in full instead of as an age.
    const qint64 seconds = time->secsTo(now);
    if (seconds < 0)
        return localText(*time, kTimeOfDay);
    if (seconds < 60)
        return QStringLiteral("Just now");
    if (seconds < 3600)
        return QStringLiteral("%1m ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1h ago").arg(seconds / 3600);
    // Whole 24-hour spans, not calendar dates: 90000 seconds gives 1 and reads "Yesterday", 200000
    // gives 2 and reads "2d ago".
    const qint64 days = seconds / 86400;
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 7)
        return QStringLiteral("%1d ago").arg(days);
    return localText(*time, kDate);
}

std::optional<QDateTime> parseIsoTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kIsoTextLimit)
        return std::nullopt;
    QString iso = trimmed;
    // "2026-01-15 12:00:00" is a time too.
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    // A text without an offset is read as local time.
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString lastCheckedText(const std::optional<QString> &isoText, const QDateTime &now)
{
    if (!isoText || isoText->trimmed().isEmpty())
        return QStringLiteral("Never");
    if (const std::optional<QDateTime> time = parseIsoTime(*isoText))
        return relativeTime(time, now);
    return clipped(*isoText);
}

QString clipped(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    // The ellipsis takes one of the allowed characters: at a limit of 300, a text of 301 becomes
    // 299 characters plus the ellipsis.
    return text.left(limit - 1) + QStringLiteral("…");
}

} // namespace quorvalis::update_texts
