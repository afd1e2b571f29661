#pragma once

// What the update views show for a state of the two application updaters,
// as pure functions: the forced dialog's status row, the app bar's chip, the
// popover's card and whether the title bar offers a restart. The views bind
// to these and hold no rule of their own.

#include <QRgb>
#include <QString>

#include <optional>

namespace quorvalis::update_views {

// The full updater's states in their declared order.
enum class BinaryState { idle, checking, available, downloading, verifying, ready, applying, failed };

// What the views read of the full updater.
struct BinarySnapshot
{
    BinaryState state = BinaryState::idle;
    bool hasArtifact = false;
    // The version of the release on offer; none without an offer.
    std::optional<QString> offerVersion;
    bool isForced = false;
    std::optional<QString> failure;
    bool applyRequested = false;
    std::optional<QString> blockedReason;
    std::optional<QString> notice;
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    double progress = 0; // 0..1
    QString installedVersion;

    // An installer and the version it brings.
    bool holdsOffer() const { return hasArtifact && offerVersion.has_value(); }
    bool hasSize() const { return totalBytes > 0; }
    bool installBlocked() const { return applyRequested && blockedReason.has_value(); }
    bool operator==(const BinarySnapshot &) const = default;
};

// The code-push updater's states in their declared order.
enum class CodePushState { idle, checking, downloading, ready, failed };

struct CodePushSnapshot
{
    CodePushState state = CodePushState::idle;
    int downloadProgress = 0; // 0..100
    QString currentVersionLabel;
    std::optional<QString> nextVersion;

    bool operator==(const CodePushSnapshot &) const = default;
};

// The whole percent of a 0..1 progress, rounded down and kept in 0..100. A
// ratio such as 29/100 is stored a hair below 0.29, so the product is nudged
// before rounding down, or the figure would read one less than the bytes say.
int wholePercent(double progress);
// Bytes as mebibytes with exactly one decimal ("12.0").
QString megabytes(qint64 bytes);

enum class ButtonAction { none, requestApply };

struct DialogRow
{
    QString status;
    bool hasBar = false;
    double barValue = 0; // 0..1
    QString button;
    ButtonAction action = ButtonAction::none;

    bool operator==(const DialogRow &) const = default;
};

QString forcedDialogMessage(const BinarySnapshot &s);
// `platform` names the system whose administrator prompt may appear.
DialogRow forcedDialogRow(const BinarySnapshot &s, const QString &platform);

// The platform the running build installs on, as the prompt's owner.
QString currentPlatformName();

enum class ChipIcon { none, systemUpdate, cloudDownload, ring, verified, clock, restore, error };
enum class ChipTap { none, cancelPendingApply, checkNow };

inline constexpr QRgb kAmber = 0xFFFFC107;
inline constexpr QRgb kLightBlue = 0xFF03A9F4;
inline constexpr QRgb kRed = 0xFFFF4D4D;

struct ChipRow
{
    bool shown = false;
    ChipIcon icon = ChipIcon::none;
    QString label;
    QRgb color = kLightBlue;
    QString tooltip;
    ChipTap tap = ChipTap::none;
    // The ring's share when `icon` is the ring.
    double ringValue = 0;

    bool operator==(const ChipRow &) const = default;
};

// None when the updater is absent.
ChipRow indicatorRow(const std::optional<BinarySnapshot> &s);

// The title bar's update icon and the popover's full-release card.
bool binaryReady(const std::optional<BinarySnapshot> &s);
bool updateIconShown(const std::optional<BinarySnapshot> &binary, const std::optional<CodePushSnapshot> &codePush);

enum class Card { status, download, readyBinary, readyPatch };

struct PopoverContent
{
    Card card = Card::status;
    QString eyebrow;
    // The status card's message.
    QString message;
    // The download card's figure, 0..100.
    int percent = 0;
    QString title;
    QString currentVersion;
    QString newVersion;
    QString note;

    QString versionLine() const;
    QString downloadLine() const;
    bool operator==(const PopoverContent &) const = default;
};

PopoverContent popoverContent(
    const std::optional<BinarySnapshot> &binary, const std::optional<CodePushSnapshot> &codePush);

} // namespace quorvalis::update_views
