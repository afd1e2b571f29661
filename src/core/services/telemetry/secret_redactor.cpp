/*
 * Text is masked in three passes: exact secrets, then strings shaped like a JSON Web Token, then
 * values that follow a credential name. The last two run only when a cheap search finds a trigger
 * word. Exact secrets come from a process-wide registry, locked on each access, unless the caller
 * passes its own list. Headers are judged by name alone, whatever their value.
 */
#include "core/services/telemetry/secret_redactor.h"

#include "core/utils/logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace quorvalis {

namespace {

struct Registry
{
    QMutex mutex;
    QStringList secrets; // insertion order, no repeats
};

Registry &registry()
{
    // Built on first use, so a caller running during static initialization still finds it ready.
    static Registry r;
    return r;
}

const QRegularExpression &triggerPattern()
{
    // Whatever the two patterns below can match must contain one of these words. A new credential
    // name added there needs a trigger here too, or redact() returns before trying it.
    static const QRegularExpression pattern(
        QStringLiteral("key|token|secret|authori|password|signature|eyJ"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &tokenPattern()
{
    // A token's header is JSON in base64url, and its opening brace and quote encode to "eyJ". The
    // minimum lengths keep short dotted words from matching.
    static const QRegularExpression pattern(
        QStringLiteral("eyJ[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]{8,}\\.[A-Za-z0-9_-]+"));
    return pattern;
}

const QRegularExpression &credentialPairPattern()
{
    // Group 1 is the name, group 2 the separator with an optional quote and "Bearer", group 3 the
    // value. Only the value is replaced: api_key: "abc123" becomes api_key: "[REDACTED]".
    static const QRegularExpression pattern(
        QStringLiteral("((?:x[-_]?)?api[-_]?key|(?:firebase|custom|id|access|refresh|auth|session)?[-_]?token|"
                       "authorization|client[-_]?secret|secret|password|x-goog-signature)"
                       "([\"']?\\s*[:=]\\s*[\"']?(?:Bearer\\s+)?)"
                       "([^\\s\"',;&}\\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A value that already stands in for a credential ("***", or "null" for one
// that is missing) hides nothing, and masking it would hide from the reader
// whether the credential was there at all.
bool isPlaceholder(QStringView value)
{
    return value == u"null"
        || (!value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) { return c == u'*'; }));
}

} // namespace

void SecretRedactor::registerSecret(const std::optional<QString> &secret)
{
    // Shorter values are skipped, as replacing them everywhere would also blot out ordinary text.
    if (!secret || secret->size() < kMinSecretLength)
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // A value is held once however often it is registered, so one forgetSecret() drops it.
    if (!r.secrets.contains(*secret))
        r.secrets.append(*secret);
}

void SecretRedactor::clearSecrets()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.secrets.clear();
}

void SecretRedactor::forgetSecret(const std::optional<QString> &secret)
{
    if (!secret)
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.secrets.removeAll(*secret);
}

QStringList SecretRedactor::knownSecrets()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.secrets;
}

QString SecretRedactor::redact(const QString &text, const std::optional<QStringList> &secrets)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    // An empty list given by the caller means no exact secrets at all; only an absent one falls
    // back to the registry, read as a copy so the lock is not held while replacing.
    for (const QString &secret : secrets ? *secrets : knownSecrets()) {
        if (secret.size() >= kMinSecretLength)
            out.replace(secret, kReplacement);
    }
    if (!out.contains(triggerPattern()))
        return out;
    out.replace(tokenPattern(), kReplacement);

    QString result;
    result.reserve(out.size());
    qsizetype last = 0;
    auto matches = credentialPairPattern().globalMatch(out);
    while (matches.hasNext()) {
        const auto match = matches.next();
        // Text between matches is copied unchanged; the remainder after the last match is added
        // below the loop.
        result += QStringView(out).mid(last, match.capturedStart() - last);
        // The value class stops at "]", so an already masked value reads as
        // "[REDACTED" here; compare with the text itself, or the mask would
        // be masked again into "[REDACTED]]".
        if (QStringView(out).mid(match.capturedStart(3)).startsWith(kReplacement)
            || isPlaceholder(match.capturedView(3)))
            result += match.captured(0);
        else
            result += match.captured(1) + match.captured(2) + kReplacement;
        last = match.capturedEnd();
    }
    result += QStringView(out).mid(last);
    return result;
}

bool SecretRedactor::isCredentialHeader(const QString &name)
{
    const QString lower = name.toLower();
    return lower == u"x-api-key" || lower == u"authorization" || lower == u"cookie"
        || lower == u"x-quorvalis-coach-token" || lower == u"x-quorvalis-webhook-token" || lower.contains(u"token");
}

SecretRedactor::HeaderList SecretRedactor::redactHeaders(const HeaderList &headers)
{
    HeaderList out;
    out.reserve(headers.size());
    for (const auto &[name, value] : headers)
        out.append({ name, isCredentialHeader(name) ? kReplacement : value });
    return out;
}

void SecretRedactor::installAsLogFilter()
{
    // No list is passed, so each line is checked against the secrets registered at the moment it
    // is logged.
    logging::setLineFilter([](const QString &line) { return redact(line); });
}

} // namespace quorvalis
