#pragma once

// The texts of the app updates and coach patches sections, as pure
// functions of what the updaters report, so every state reads the same in
// the views and in tests. Times are shown in the default locale.

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvalis::update_texts {

inline constexpr auto kDash = "—";
inline constexpr int kShownTextLimit = 300;

// "Never", or the local time as "MMM d, h:mm AM".
QString checkedAt(const std::optional<QDateTime> &time);
// "<version> Beta" on the beta track; a version not read ("—") stays bare.
QString betaVersion(const QString &version, bool beta);
// "Version <version>, <patch>. Last checked <when>."
QString versionRow(
    const QString &version, const QString &patchLabel, bool beta, const std::optional<QDateTime> &checked);

// What the code-push updater is doing, as the version row's button reads it.
enum class CodePushActivity { idle, checking, downloading, ready, failed };
QString checkButtonLabel(CodePushActivity activity, int progress, bool ownCheckRunning);
bool checkButtonBusy(CodePushActivity activity, bool ownCheckRunning);

QString betaSwitchDescription(bool beta);

// The full updater's figures the settings row shows.
struct BinaryFigures
{
    // BinaryUpdateState's names: idle, checking, available, downloading,
    // verifying, ready, applying, failed.
    QString state = QStringLiteral("idle");
    QString stage; // the failed step's name, "" when unknown
    QString failure;
    std::optional<QString> offerVersion;
    std::optional<QDateTime> lastCheckAt;
    bool applyRequested = false;
    std::optional<QString> blockedReason;
    double progress = 0; // 0..1
    QString installedVersion = QString::fromUtf8(kDash);
    QString channel = QStringLiteral("production"); // or "staging"
};

QString binaryStatus(const BinaryFigures &figures);
bool binaryStatusIsError(const BinaryFigures &figures);
QString binaryAppVersion(const BinaryFigures &figures);
QString binaryReleaseChannel(const BinaryFigures &figures);
QString binaryLatestRelease(const BinaryFigures &figures);
// "Checking…" while a check, download, verification or install runs.
bool binaryCheckBusy(const BinaryFigures &figures);

// The coach patches section's relative times: "Never", "Just now", "5m ago",
// "3h ago", "Yesterday", "4d ago", else the date "MMM d, yyyy"; a time in the
// future as "MMM d, h:mm AM".
QString relativeTime(const std::optional<QDateTime> &time, const QDateTime &now);
// The coach's last check, an ISO-8601 text: "Never" when absent or empty,
// the text itself (cut to the shown limit) when it is not a time.
QString lastCheckedText(const std::optional<QString> &isoText, const QDateTime &now);
std::optional<QDateTime> parseIsoTime(const QString &text);

// A text from outside cut to `limit` characters with an ellipsis.
QString clipped(const QString &text, int limit = kShownTextLimit);

} // namespace quorvalis::update_texts
