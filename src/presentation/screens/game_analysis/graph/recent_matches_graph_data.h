#pragma once

// What the recent matches section shows around its chart: the title, the
// summary figures and the matches in the chart's order. It reads the rows
// the page hands over (a list model, followed as it changes, or a plain
// list) and never routes anything.

#include "recent_matches_geometry.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QAbstractItemModel;

namespace quorvalis {

class RecentMatchesGraphData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant matches READ matches WRITE setMatches NOTIFY matchesChanged)
    Q_PROPERTY(QVariant recent READ recent WRITE setRecent NOTIFY recentChanged)
    Q_PROPERTY(int pending READ pending WRITE setPending NOTIFY pendingChanged)
    Q_PROPERTY(int failed READ failed WRITE setFailed NOTIFY failedChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString winRateText READ winRateText NOTIFY changed)
    Q_PROPERTY(QString winsText READ winsText NOTIFY changed)
    Q_PROPERTY(QString lossesText READ lossesText NOTIFY changed)
    Q_PROPERTY(bool pendingShown READ pendingShown NOTIFY changed)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY changed)
    Q_PROPERTY(bool failedShown READ failedShown NOTIFY changed)
    Q_PROPERTY(QString failedText READ failedText NOTIFY changed)
    // Oldest first, at most 20, as maps with the rows' keys.
    Q_PROPERTY(QVariantList chronological READ chronological NOTIFY changed)

public:
    explicit RecentMatchesGraphData(QObject *parent = nullptr);

    QVariant matches() const { return m_matchesInput; }
    void setMatches(const QVariant &matches);
    QVariant recent() const { return m_recentInput; }
    void setRecent(const QVariant &recent);
    int pending() const { return m_pending; }
    void setPending(int pending);
    int failed() const { return m_failed; }
    void setFailed(int failed);

    QString title() const;
    QString winRateText() const;
    QString winsText() const { return summaryCount(QStringLiteral("wins"), u'W'); }
    QString lossesText() const { return summaryCount(QStringLiteral("losses"), u'L'); }
    bool pendingShown() const { return m_pending >= 1; }
    QString pendingText() const { return recentGraphCountText(m_pending, u'P'); }
    bool failedShown() const { return m_failed >= 1; }
    QString failedText() const { return recentGraphCountText(m_failed, u'F'); }
    QVariantList chronological() const;

    const QList<RecentMatch> &rows() const { return m_rows; }

Q_SIGNALS:
    void matchesChanged();
    void recentChanged();
    void pendingChanged();
    void failedChanged();
    void changed();

private:
    void follow(QAbstractItemModel *model);
    // The "recent_20" map, none when something else was given.
    std::optional<QVariantMap> recentSummary() const;
    QString summaryCount(const QString &key, QChar suffix) const;
    void reread();

    QVariant m_matchesInput;
    QVariant m_recentInput;
    int m_pending = 0;
    int m_failed = 0;
    // None while no list is given.
    bool m_hasList = false;
    QList<RecentMatch> m_rows;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
};

// A match as a map with the rows' keys.
QVariantMap recentMatchMap(const RecentMatch &match);
// A value handed over from QML without its script wrapper.
QVariant plainVariant(const QVariant &value);

} // namespace quorvalis
