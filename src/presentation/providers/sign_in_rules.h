#pragma once

// The rules the sign-in and consent screens apply over the auth provider:
// the manual form's field checks, where a finished sign-in goes, and which
// error texts are toasted. Pure, so each is tested as a table.

#include <QString>

#include <optional>

namespace quorvalis::signin {

// The reason both screens give the provider when they end a waiting
// browser sign-in.
inline const QString kCancelReason = QStringLiteral("Sign in was cancelled. Select Sign in with Steam to try again.");
// Shown when the provider is in error without a message of its own.
inline const QString kFallbackError = QStringLiteral("Sign in did not finish. Try again.");

// The check of a typed field (not trimmed): the message to show, or an
// empty text when the field is valid.
QString steamIdError(const QString &typed);
QString apiTokenError(const QString &typed);

// The error text the screens show for the provider's message.
QString errorText(const std::optional<QString> &message);

// Where a signed-in player goes: consent first, then the GSI set-up, then
// the profile.
QString afterSignInRoute(bool consentRecorded, bool gsiConfigured);

// Decides, on every notification of the provider, whether the manual screen
// toasts its error: one toast per distinct text in a row, forgotten once the
// provider leaves the error state.
class ToastGate
{
public:
    // The screen opened: an error already showing counts as toasted.
    void opened(bool inError, const std::optional<QString> &message);
    // The text to toast now, if any.
    std::optional<QString> next(bool inError, const std::optional<QString> &message);

private:
    std::optional<QString> m_lastShown;
};

} // namespace quorvalis::signin
