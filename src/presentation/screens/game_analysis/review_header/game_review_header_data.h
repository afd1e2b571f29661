#pragma once

// What the review header shows, from the statistics map the page hands
// over: the six tiles, the KDA figure's parts, the most played row and the
// layout decisions the view binds.

#include "review_header_rules.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class GameReviewHeaderData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant stats READ stats WRITE setStats NOTIFY statsChanged)
    // Maps of title, key, value, flexOneRow and flexTwoRows, in order.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY statsChanged)
    // Three trimmed parts, or none (the KDA then shows kdaWhole).
    Q_PROPERTY(QStringList kdaParts READ kdaParts NOTIFY statsChanged)
    Q_PROPERTY(QString kdaWhole READ kdaWhole NOTIFY statsChanged)
    Q_PROPERTY(QString mostPlayedRole READ mostPlayedRole NOTIFY statsChanged)
    Q_PROPERTY(QString mostPlayedHero READ mostPlayedHero NOTIFY statsChanged)
    // Empty when the hero has no picture the app ships.
    Q_PROPERTY(QString heroIconUrl READ heroIconUrl NOTIFY statsChanged)

public:
    using QObject::QObject;

    QVariant stats() const { return m_input; }
    void setStats(const QVariant &stats);

    QVariantList tiles() const;
    QStringList kdaParts() const { return kdaFigure(kdaText()).parts; }
    QString kdaWhole() const { return kdaFigure(kdaText()).whole; }
    QString mostPlayedRole() const { return reviewMostPlayedRole(m_stats); }
    QString mostPlayedHero() const { return reviewMostPlayedHero(m_stats); }
    QString heroIconUrl() const;

    Q_INVOKABLE static qreal bandWidth(qreal headerWidth, bool wide, qreal gap)
    {
        return reviewHeaderBandWidth(headerWidth, wide, gap);
    }
    Q_INVOKABLE static bool oneRow(bool isDesktop, qreal bandWidth, qreal largeNumberPixelSize)
    {
        return reviewHeaderOneRow(isDesktop, bandWidth, largeNumberPixelSize);
    }

    const std::optional<ReviewHeaderStats> &parsed() const { return m_stats; }

Q_SIGNALS:
    void statsChanged();

private:
    QString kdaText() const;

    QVariant m_input;
    std::optional<ReviewHeaderStats> m_stats;
};

} // namespace quorvalis
