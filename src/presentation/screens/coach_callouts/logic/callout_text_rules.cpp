/*
 * Checks the text a callout may speak, converts game-clock times between text and seconds, and
 * turns rule ids and role keys into display words. Validation trims first and returns the message
 * of the first rule that fails. Both number parsers end in the same digit reader, whose length
 * limit keeps their arithmetic within 64 bits. The tables and patterns are constant, so no call
 * depends on an earlier one.
 */
#include "callout_text_rules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace quorvalis {

// rolesSummary looks up "all" here by key; without that entry it would show the bare key instead
// of a label.
const QList<CalloutRole> kCalloutRoles {
    { QStringLiteral("all"), QStringLiteral("All roles") },
    { QStringLiteral("carry"), QStringLiteral("Carry") },
    { QStringLiteral("mid"), QStringLiteral("Mid") },
    { QStringLiteral("offlane"), QStringLiteral("Offlane") },
    { QStringLiteral("soft_support"), QStringLiteral("Soft Support") },
    { QStringLiteral("hard_support"), QStringLiteral("Hard Support") },
};

namespace {

// Anchored on both ends: a plain "$" would also accept a text that ends in
// a line break.
const QRegularExpression &allowedCalloutText()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z ,.'\\-!?]*")));
    return pattern;
}

// Entries must be lower-case a to z only, because holdsBlockedWord looks up runs of exactly those
// letters. Whole words are compared, so an inflected form needs an entry of its own.
const QSet<QString> &blockedWords()
{
    static const QSet<QString> words {
        QStringLiteral("fuck"),
        QStringLiteral("fucking"),
        QStringLiteral("shit"),
        QStringLiteral("bitch"),
        QStringLiteral("cunt"),
        QStringLiteral("asshole"),
        QStringLiteral("bastard"),
        QStringLiteral("dick"),
        QStringLiteral("cock"),
        QStringLiteral("pussy"),
        QStringLiteral("whore"),
        QStringLiteral("slut"),
        QStringLiteral("fag"),
        QStringLiteral("retard"),
    };
    return words;
}

// Narrower than QChar::isDigit, which also accepts digits of other scripts; digitsValue subtracts
// '0' and would get wrong values from those.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isLowerAscii(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }

bool holdsBlockedWord(const QString &text)
{
    const QString lower = text.toLower();
    const QSet<QString> &blocked = blockedWords();
    qsizetype start = -1;
    // Runs one step past the end, where letter is false, so a word that closes the text is looked
    // up too. Anything but a to z ends a word: "peacock" is one run and passes, while a hyphen or
    // apostrophe splits its neighbours into separate runs.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool letter = i < lower.size() && isLowerAscii(lower.at(i));
        if (letter && start < 0)
            start = i;
        if (!letter && start >= 0) {
            if (blocked.contains(lower.mid(start, i - start)))
                return true;
            start = -1;
        }
    }
    return false;
}

// Digits only, at most 18 of them, so the sum cannot overflow.
std::optional<qint64> digitsValue(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

std::optional<QString> validateCalloutText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Message is required.");
    if (trimmed.size() > kCalloutTextMaxLength)
        return QStringLiteral("Message must be 120 characters or fewer.");
    // Must come before the pattern check, which rejects digits as well but with a broader message;
    // the player would then never see the advice to spell numbers out.
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), isAsciiDigit))
        return QStringLiteral("Numbers can't be read aloud clearly. Spell them out, for example 'three'.");
    if (!allowedCalloutText().match(trimmed).hasMatch())
        return QStringLiteral("Use letters and simple punctuation only (, . ' - ! ?). Symbols and numbers are hard "
                              "for the coach voice to read.");
    if (holdsBlockedWord(trimmed))
        return QStringLiteral("Keep the reminder clean. Offensive language is not allowed.");
    return std::nullopt;
}

std::optional<qint64> parseMmss(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QStringView minutes = QStringView(trimmed).left(colon);
        const QStringView seconds = QStringView(trimmed).mid(colon + 1);
        // Seconds need two digits, so "1:5" gives none, and "1:02:03" fails because everything
        // after the first colon counts as seconds. A sign fails in digitsValue: "-1:30" gives
        // none, although a plain "-90" is accepted further down. "12:05" gives 12 * 60 + 5 = 725.
        if (minutes.size() < 1 || minutes.size() > 3 || seconds.size() != 2)
            return std::nullopt;
        const std::optional<qint64> m = digitsValue(minutes);
        const std::optional<qint64> s = digitsValue(seconds);
        if (!m || !s || *s > 59)
            return std::nullopt;
        return *m * 60 + *s;
    }
    const std::optional<qint64> value = parseCalloutWholeNumber(trimmed);
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

std::optional<qint64> parseCalloutWholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    QStringView digits(trimmed);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    // A lone sign leaves no digits and gives none, as does a space after the sign. With at most 18
    // digits the negation below cannot overflow.
    const std::optional<qint64> magnitude = digitsValue(digits);
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

QString formatMmss(qint64 seconds)
{
    // Unsigned, so the most negative value has a magnitude too.
    const quint64 magnitude = seconds < 0 ? quint64(0) - quint64(seconds) : quint64(seconds);
    const quint64 rest = magnitude % 60;
    QString out;
    if (seconds < 0)
        out += QLatin1Char('-');
    out += QString::number(magnitude / 60);
    out += QLatin1Char(':');
    if (rest < 10)
        out += QLatin1Char('0');
    out += QString::number(rest);
    return out;
}

QString humanizeRuleId(const QString &ruleId)
{
    static const QRegularExpression pos5(QStringLiteral("\\bpos5\\b"));
    static const QRegularExpression pos4(QStringLiteral("\\bpos4\\b"));
    QString out = ruleId;
    // Must run before the patterns: an underscore counts as a word character, so \b would find no
    // boundary in "_pos5".
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (out.contains(QLatin1String("pos"))) {
        out.replace(pos5, QStringLiteral("(pos 5)"));
        out.replace(pos4, QStringLiteral("(pos 4)"));
    }
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return out;
}

QString roleLabel(const QString &key)
{
    for (const CalloutRole &role : kCalloutRoles) {
        if (role.key == key)
            return role.label;
    }
    return key;
}

QString rolesSummary(const QStringList &keys)
{
    if (keys.isEmpty() || keys.contains(QLatin1String("all")))
        return roleLabel(QStringLiteral("all"));
    QStringList labels;
    labels.reserve(keys.size());
    for (const QString &key : keys)
        labels.append(roleLabel(key));
    return labels.join(QStringLiteral(", "));
}

std::pair<int, int> mmssWheelStart(qint64 seconds, int maxMinutes)
{
    const int top = std::max(0, maxMinutes);
    const qint64 minutes = seconds / 60; // toward zero
    const int wheelMinutes = minutes < 0 ? 0 : int(std::min<qint64>(minutes, top));
    // Adding 60 lifts a negative remainder: -75 leaves -15, which becomes 45, so the wheel starts
    // at 0 and 45. Minutes are clamped without touching the seconds, so 5000 (83:20) with a top of
    // 60 starts at 60 and 20.
    const int wheelSeconds = int(((seconds % 60) + 60) % 60);
    return { wheelMinutes, wheelSeconds };
}

} // namespace quorvalis
