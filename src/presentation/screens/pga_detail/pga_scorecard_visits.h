#pragma once

// The match ids whose scorecard was shown in this run of the application,
// so the bar stops pointing at a scorecard the player already opened. One
// set for the process, made at start-up and never stored.

#include <QObject>
#include <QSet>
#include <QString>

namespace quorvalis {

class PgaScorecardVisits : public QObject
{
    Q_OBJECT

public:
    // More ids than this and the set starts again.
    static constexpr int kMaxIds = 500;

    using QObject::QObject;

    bool contains(const QString &matchId) const { return m_ids.contains(matchId); }
    int size() const { return int(m_ids.size()); }
    // Clears a set above the cap first, then adds the id.
    void markShown(const QString &matchId);

Q_SIGNALS:
    void changed();

private:
    QSet<QString> m_ids;
};

} // namespace quorvalis
