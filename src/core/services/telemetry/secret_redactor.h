#pragma once

// Removes secrets from text before it is logged, printed or uploaded: the
// exact values registered while running (session tokens) and anything that
// looks like a credential (a JSON Web Token, a credential name with a value,
// the signature of a signed storage link).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

class SecretRedactor
{
public:
    using HeaderList = QList<QPair<QString, QString>>;

    static inline const QString kReplacement = QStringLiteral("[REDACTED]");
    static constexpr qsizetype kMinSecretLength = 8;

    SecretRedactor() = delete;

    static void registerSecret(const std::optional<QString> &secret);
    static void clearSecrets();
    // Forgets one secret, leaving the others (another owner's) registered.
    static void forgetSecret(const std::optional<QString> &secret);
    // A copy for work off the main thread.
    static QStringList knownSecrets();

    // With `secrets` given, those are masked instead of the registered ones.
    static QString redact(const QString &text, const std::optional<QStringList> &secrets = std::nullopt);

    // Same names in the same order; credential headers masked: "x-api-key",
    // "authorization", "cookie", the coach and webhook token headers and any
    // header whose name holds "token".
    static HeaderList redactHeaders(const HeaderList &headers);
    static bool isCredentialHeader(const QString &name);

    // Makes every line of the process log pass redact() first.
    static void installAsLogFilter();
};

} // namespace quorvalis
