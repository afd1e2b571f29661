/*
 * Turns snapshots of the two updaters into the texts, icons, colours and actions the views show,
 * keeping no state between calls. Each row function switches on the updater's state and returns a
 * complete row, so nothing from an earlier state lingers. binaryReady() is the shared gate: it
 * lights the title bar icon and puts the full release ahead of a code patch in the popover.
 * Percentages and sizes go through the same two formatting helpers in the dialog and the chip.
 */
#include "presentation/widgets/update/update_view_rules.h"

#include <QtGlobal>

#include <cmath>

namespace quorvalis::update_views {

namespace {

QString product(const BinarySnapshot &s)
{
    // The empty fallback is not reached from indicatorRow(), which returns before this call when
    // there is no offer version.
    return QStringLiteral("Quorvalis ") + s.offerVersion.value_or(QString());
}

QString failureText(const BinarySnapshot &s)
{
    // Carries no closing full stop, because both callers add their own punctuation after it.
    return s.failure.value_or(QStringLiteral("The update failed"));
}

// A row without a bar whose button keeps its label but has no action, which the view model reports
// as disabled.
DialogRow waiting(const QString &status)
{
    return { status, false, 0, QStringLiteral("Update now"), ButtonAction::none };
}

} // namespace

int wholePercent(double progress)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0 and never
    // reaches the cast to int.
    if (!(progress > 0))
        return 0;
    if (progress >= 1)
        return 100;
    // 0.29 * 100 comes out just under 29; adding 1e-9 lifts it over, so floor gives 29, while
    // 0.299 still gives 29.
    return static_cast<int>(std::floor(progress * 100 + 1e-9));
}

QString megabytes(qint64 bytes)
{
    // Converting before dividing keeps the fraction: 1572864 bytes read "1.5", where integer
    // division would give 1.
    return QString::number(static_cast<double>(bytes) / 1024 / 1024, 'f', 1);
}

QString currentPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#else
    return QStringLiteral("Linux");
#endif
}

QString forcedDialogMessage(const BinarySnapshot &s)
{
    return QStringLiteral("This version of Quorvalis (") + s.installedVersion
        + QStringLiteral(") is no longer supported. Quorvalis ") + s.offerVersion.value_or(QString())
        + QStringLiteral(" is required.");
}

// The rows fill DialogRow by position, so reordering its fields changes what these values mean.
DialogRow forcedDialogRow(const BinarySnapshot &s, const QString &platform)
{
    switch (s.state) {
    case BinaryState::idle:
    case BinaryState::checking:
    case BinaryState::available:
        return waiting(QStringLiteral("Preparing the update…"));
    case BinaryState::downloading:
        // Without a total size there is no share to show, so both the figure and the bar are left
        // out.
        if (!s.hasSize())
            return waiting(QStringLiteral("Downloading…"));
        // The text is rounded down but the bar takes the unrounded share: 0.456 reads 45% with the
        // bar at 0.456.
        return { QStringLiteral("Downloading… %1%").arg(wholePercent(s.progress)), true, qBound(0.0, s.progress, 1.0),
            QStringLiteral("Update now"), ButtonAction::none };
    case BinaryState::verifying:
        return { QStringLiteral("Verifying the download…"), true, 1, QStringLiteral("Update now"), ButtonAction::none };
    case BinaryState::ready:
        // A blocked reason alone does not lead here; the install must also have been requested.
        // The button then has no action, as the request is already pending.
        if (s.installBlocked())
            return waiting(QStringLiteral("Quorvalis will update as soon as Dota 2 closes."));
        // A notice replaces the whole sentence, including the mention of the administrator prompt.
        return { s.notice.value_or(QStringLiteral("Quorvalis will close, update and reopen. ") + platform
                     + QStringLiteral(" may ask for administrator permission.")),
            false, 0, QStringLiteral("Update now"), ButtonAction::requestApply };
    case BinaryState::applying:
        return waiting(QStringLiteral("Installing the update…"));
    case BinaryState::failed:
        return { failureText(s) + u'.', false, 0, QStringLiteral("Try again"), ButtonAction::requestApply };
    }
    return {};
}

ChipRow indicatorRow(const std::optional<BinarySnapshot> &snapshot)
{
    // Without an offer the chip stays hidden in every state, a failure included.
    if (!snapshot || !snapshot->holdsOffer())
        return {};
    const BinarySnapshot &s = *snapshot;
    const QString v = product(s);
    switch (s.state) {
    case BinaryState::idle:
    case BinaryState::checking:
        return {};
    case BinaryState::available:
        return { true, ChipIcon::systemUpdate, v + QStringLiteral(" available"), kAmber,
            QStringLiteral("A new version of Quorvalis is available and is downloading."), ChipTap::none };
    case BinaryState::downloading:
        if (!s.hasSize())
            return { true, ChipIcon::cloudDownload, v + QStringLiteral(" downloading"), kLightBlue,
                QStringLiteral("Downloading ") + v, ChipTap::none };
        // arg() binds to the literal before the concatenation, so a percent sign inside the
        // version text is not taken for a placeholder.
        return { true, ChipIcon::ring, v + QStringLiteral("  %1%").arg(wholePercent(s.progress)), kLightBlue,
            QStringLiteral("Downloading ") + v + QStringLiteral(" (") + megabytes(s.receivedBytes)
                + QStringLiteral(" / ") + megabytes(s.totalBytes) + QStringLiteral(" MB)"),
            ChipTap::none, qBound(0.0, s.progress, 1.0) };
    case BinaryState::verifying:
        return { true, ChipIcon::verified, QStringLiteral("Verifying update…"), kLightBlue,
            QStringLiteral("Checking the downloaded update"), ChipTap::none };
    case BinaryState::ready:
        // An unblocked ready release has no chip; binaryReady() is true for it instead, which
        // shows the title bar icon.
        if (!s.installBlocked())
            return {};
        // The reason can be dereferenced because installBlocked() requires it to hold a value.
        return { true, ChipIcon::clock, QStringLiteral("Updates after Dota closes"), kAmber,
            QStringLiteral("Quorvalis will restart to update once nothing needs it (") + *s.blockedReason
                + QStringLiteral("). Click to cancel."),
            ChipTap::cancelPendingApply };
    case BinaryState::applying:
        return { true, ChipIcon::restore, QStringLiteral("Updating…"), kLightBlue,
            QStringLiteral("Installing the update — Quorvalis will close shortly"), ChipTap::none };
    case BinaryState::failed:
        // The chip's retry starts a new check, whereas the forced dialog's "Try again" requests
        // the install.
        return { true, ChipIcon::error, QStringLiteral("Update failed"), kRed,
            failureText(s) + QStringLiteral(". Click to try again."), ChipTap::checkNow };
    }
    return {};
}

bool binaryReady(const std::optional<BinarySnapshot> &s)
{
    // The offer is part of the test because popoverContent() dereferences the offer version on the
    // strength of this result.
    return s && s->state == BinaryState::ready && !s->installBlocked() && s->holdsOffer();
}

bool updateIconShown(const std::optional<BinarySnapshot> &binary, const std::optional<CodePushSnapshot> &codePush)
{
    return binaryReady(binary) || (codePush && codePush->state == CodePushState::ready);
}

QString PopoverContent::versionLine() const
{
    return currentVersion + QStringLiteral(" → ") + newVersion;
}

QString PopoverContent::downloadLine() const
{
    return QStringLiteral("Downloading %1%").arg(percent);
}

PopoverContent popoverContent(
    const std::optional<BinarySnapshot> &binary, const std::optional<CodePushSnapshot> &codePush)
{
    PopoverContent c;
    // Both helper lambdas fill the shared c and return a copy; fields they leave alone keep their
    // defaults, such as a percent of 0.
    const auto ready = [&c](Card card, QString current, QString next, QString note) {
        c.card = card;
        c.eyebrow = QStringLiteral("UPDATE READY");
        c.title = QStringLiteral("The new version is downloaded");
        c.currentVersion = std::move(current);
        c.newVersion = std::move(next);
        c.note = std::move(note);
        return c;
    };
    // A full release counts here only once ready; while it downloads or after it fails, the card
    // follows the code patch's state.
    if (binaryReady(binary))
        return ready(Card::readyBinary, binary->installedVersion, *binary->offerVersion,
            binary->notice.value_or(QStringLiteral("Quorvalis closes, installs it and reopens. You stay signed in.")));
    // An absent code-push updater is read as idle, so the card says the application is on the
    // latest version.
    const CodePushSnapshot patch = codePush.value_or(CodePushSnapshot {});
    const auto status = [&c](QString message) {
        c.card = Card::status;
        c.eyebrow = QStringLiteral("APP UPDATE");
        c.message = std::move(message);
        return c;
    };
    switch (patch.state) {
    case CodePushState::idle:
        return status(QStringLiteral("You are on the latest version."));
    case CodePushState::checking:
        return status(QStringLiteral("Checking for updates…"));
    case CodePushState::downloading:
        c.card = Card::download;
        c.eyebrow = QStringLiteral("DOWNLOADING UPDATE");
        // This progress is already a whole percent, unlike the full updater's 0..1 share, so it is
        // only clamped: 130 becomes 100.
        c.percent = qBound(0, patch.downloadProgress, 100);
        c.note = QStringLiteral("It applies the next time Quorvalis starts.");
        return c;
    case CodePushState::ready:
        return ready(Card::readyPatch, patch.currentVersionLabel,
            patch.nextVersion.value_or(QStringLiteral("(unknown)")),
            QStringLiteral("Quorvalis closes and reopens to apply it. You stay signed in."));
    case CodePushState::failed:
        return status(QStringLiteral("The update did not download. Quorvalis tries again within the hour."));
    }
    // Reached only by a value outside the declared states, and gives a status card with empty
    // texts.
    return c;
}

} // namespace quorvalis::update_views
