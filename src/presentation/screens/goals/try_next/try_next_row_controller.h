#pragma once

// The try-next row under a goal card: loads the role's similar-heroes file,
// selects up to two heroes and reports each hero and anchor pair once in
// the row's life. The latest load wins when loads overlap; a load that
// fails leaves the row hidden until the role or the loader changes.

#include "presentation/screens/goals/setting/goals_views.h"
#include "presentation/screens/goals/try_next/try_next_selection.h"

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

class TryNextRowController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList heroes READ heroes WRITE setHeroes NOTIFY inputsChanged)
    // [{heroId, iconPath, name, anchorName, reasonLine, rankText, accessibleLabel}]
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString footnote READ footnote NOTIFY entriesChanged)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY entriesChanged)

public:
    explicit TryNextRowController(QObject *parent = nullptr);
    explicit TryNextRowController(GoalsViewsCollaborators collaborators, QObject *parent = nullptr);

    QString role() const { return m_role; }
    void setRole(const QString &role);
    QVariantList heroes() const { return m_heroes; }
    void setHeroes(const QVariantList &heroes);
    // A different loader also starts a new load.
    void setLoader(GoalsViewsCollaborators::TryNextLoader loader);

    QVariantList entries() const;
    QString footnote() const;
    bool hasEntries() const { return !m_suggestions.isEmpty(); }
    const QList<TryNextSuggestion> &suggestions() const { return m_suggestions; }
    quint64 loadGeneration() const { return m_generation; }

    // Logs the tap and asks the card to open the hero.
    Q_INVOKABLE void tap(int index);

Q_SIGNALS:
    void inputsChanged();
    void entriesChanged();
    void heroOpened(qint64 heroId, const QString &name);

private:
    static QCoro::Task<> load(QPointer<TryNextRowController> self, quint64 generation,
        GoalsViewsCollaborators::TryNextLoader loader, QString role);
    void startLoad();
    void select();
    void logImpressions();
    QVariantMap parameters(const TryNextSuggestion &suggestion) const;

    GoalsViewsCollaborators m_c;
    QString m_role;
    QVariantList m_heroes;
    std::optional<SimilarHeroesFile> m_file;
    QList<TryNextSuggestion> m_suggestions;
    quint64 m_generation = 0;
    QSet<QString> m_impressions;
};

} // namespace quorvalis
