/*
 * Answers the sign-in screens' questions from the arguments alone, apart from the toast gate,
 * which remembers one text. The gate compares texts after the fallback has been applied, so a
 * missing and an empty message count as the same error.
 */
#include "presentation/providers/sign_in_rules.h"

#include <QRegularExpression>

namespace quorvalis::signin {

QString steamIdError(const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The order decides the message: "12a" is told about digits, not length, and "123" about
    // length.
    if (typed.isEmpty())
        return QStringLiteral("Please enter your Steam ID");
    if (!digits.match(typed).hasMatch())
        return QStringLiteral("Steam ID should contain only digits");
    if (typed.size() != 17)
        return QStringLiteral("Steam ID should be exactly 17 digits");
    return {};
}

QString apiTokenError(const QString &typed)
{
    return typed.isEmpty() ? QStringLiteral("Please enter API token") : QString();
}

QString errorText(const std::optional<QString> &message)
{
    return message && !message->isEmpty() ? *message : kFallbackError;
}

QString afterSignInRoute(bool consentRecorded, bool gsiConfigured)
{
    // Missing consent outweighs a finished set-up: (false, true) still leads to the agreement.
    if (!consentRecorded)
        return QStringLiteral("/end-user-license-agreement");
    return gsiConfigured ? QStringLiteral("/performance-profile") : QStringLiteral("/gsi-setup");
}

void ToastGate::opened(bool inError, const std::optional<QString> &message)
{
    m_lastShown = inError ? std::optional<QString>(errorText(message)) : std::nullopt;
}

// For the errors A, A, B, A it returns A, nothing, B, A, because only the latest text is
// remembered. Leaving the error state in between makes a repeated A show again.
std::optional<QString> ToastGate::next(bool inError, const std::optional<QString> &message)
{
    if (!inError) {
        m_lastShown.reset();
        return std::nullopt;
    }
    const QString text = errorText(message);
    if (m_lastShown == text)
        return std::nullopt;
    m_lastShown = text;
    return text;
}

} // namespace quorvalis::signin
