#pragma once

// The rules every spoken callout text and every callout time obeys, shared
// by the three callout editors: what the coach's voice may be asked to read,
// the m:ss form of game-clock seconds, and the names shown for built-in rule
// ids and for roles. All pure; nothing here is stored.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quorvalis {

struct CalloutRole
{
    QString key;
    QString label;
};

// In the order the role chips show them.
extern const QList<CalloutRole> kCalloutRoles;

inline constexpr int kCalloutTextMaxLength = 120;

// None when the trimmed text may be spoken; else the message the editor
// shows under its field. Callers send the trimmed text.
std::optional<QString> validateCalloutText(const QString &text);

// "m:ss" (one to three digits of minutes) or a plain whole number of
// seconds. A plain number outside 32 bits is no time.
std::optional<qint64> parseMmss(const QString &text);
// The trimmed text as a whole number: an optional sign and at most 18
// decimal digits (so it always fits 64 bits); anything else gives none.
std::optional<qint64> parseCalloutWholeNumber(const QString &text);
// Whole minutes without padding, ":" and two digits of seconds; negatives
// with a leading "-".
QString formatMmss(qint64 seconds);

// "block_pull_pos5" reads "Block pull (pos 5)".
QString humanizeRuleId(const QString &ruleId);

// An unknown key comes back unchanged.
QString roleLabel(const QString &key);
// "All roles" for none or for a list holding "all"; else the labels joined.
QString rolesSummary(const QStringList &keys);

// Where the m:ss wheel starts for a value: whole minutes toward zero,
// clamped to 0..maxMinutes, and the seconds taken modulo 60 into 0..59.
std::pair<int, int> mmssWheelStart(qint64 seconds, int maxMinutes);

} // namespace quorvalis
