#pragma once

// The overview card's texts: the rank block's label, the identity line under
// the player's name, and the rank name's style. The rank table is keyed by
// the rank code's decimal text; a code's last digit is its star count.

#include "core/theme/text_style.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

struct ProfileOverviewText
{
    // The rank's name upper-cased, with its stars (1..5, codes of 10 and
    // above only); none when the table has no name for the code.
    static std::optional<QString> rankLabel(std::optional<qint64> rankInfo);
    // " · 23 matches in window", or nothing below one match.
    static QString matchesSuffix(qint64 matchesInWindow);
    // "Last played 7 Mar 2025 · 23 matches in window".
    static QString identityLine(const QString &lastPlayed, qint64 matchesInWindow);
    // DsType.title at 15 px with tabular figures.
    static TextStyle rankNameStyle();
};

// The same for the card's QML. A rank code is a number, or undefined/null
// for none.
class ProfileOverviewTextQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfileOverviewText)
    QML_SINGLETON
    Q_PROPERTY(quorvalis::TextStyle rankNameStyle READ rankNameStyle CONSTANT)

public:
    using QObject::QObject;

    static TextStyle rankNameStyle() { return ProfileOverviewText::rankNameStyle(); }

    // Empty for none.
    Q_INVOKABLE static QString rankLabel(const QVariant &rankInfo);
    // Whether the rank table names a medal for the code.
    Q_INVOKABLE static bool hasRankIcon(const QVariant &rankInfo);
    // The medal's embedded address; empty when the table names none or the
    // app does not ship it (the block then keeps the medal's space).
    Q_INVOKABLE static QString rankIconUrl(const QVariant &rankInfo);
    Q_INVOKABLE static QString identityLine(const QString &lastPlayed, double matchesInWindow);

    // A number that is not finite, or not a number at all, is no code.
    static std::optional<qint64> rankCode(const QVariant &rankInfo);
};

} // namespace quorvalis
