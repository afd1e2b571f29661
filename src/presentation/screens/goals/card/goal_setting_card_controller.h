#pragma once

// One goal card's state: what its comfort heroes, meta picks and areas to
// focus show, from the card data the goal-setting modes hand it, and the
// card's analytics: its meta picks reported once in the card's life, and a
// tap on a hero.

#include "presentation/screens/goals/setting/goals_views.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class GoalSettingCardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The card data (goalCardData's map).
    Q_PROPERTY(QVariantMap card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(bool showComfort READ showComfort NOTIFY cardChanged)
    Q_PROPERTY(QString comfortEyebrow READ comfortEyebrow NOTIFY cardChanged)
    Q_PROPERTY(bool fallbackShown READ fallbackShown NOTIFY cardChanged)
    Q_PROPERTY(QVariantList comfortTiles READ comfortTiles NOTIFY cardChanged)
    Q_PROPERTY(QVariantList metaTiles READ metaTiles NOTIFY cardChanged)
    Q_PROPERTY(QVariantList verdicts READ verdicts NOTIFY cardChanged)
    Q_PROPERTY(bool areasLoading READ areasLoading NOTIFY cardChanged)
    Q_PROPERTY(QString tryNextRole READ tryNextRole NOTIFY cardChanged)
    Q_PROPERTY(QVariantList heroes READ heroes NOTIFY cardChanged)

public:

    explicit GoalSettingCardController(QObject *parent = nullptr);
    explicit GoalSettingCardController(GoalsViewsCollaborators collaborators, QObject *parent = nullptr);

    QVariantMap card() const { return m_card; }
    void setCard(const QVariantMap &card);

    bool showComfort() const;
    QString comfortEyebrow() const;
    bool fallbackShown() const;
    // [{heroId, iconPath, name, tag, statsLine, tappable}]
    QVariantList comfortTiles() const;
    // [{heroId, iconPath, name}], every meta hero of the role in order.
    QVariantList metaTiles() const;
    // [{lead, rest}]; "No focus areas available" without areas.
    QVariantList verdicts() const;
    bool areasLoading() const;
    // The role key of the try-next row; empty leaves the row out.
    QString tryNextRole() const;
    QVariantList heroes() const;
    QStringList metaHeroIds() const;

    // A hero tile was tapped: logs it; the view opens the dialog.
    Q_INVOKABLE void heroTapped(const QString &name);
    // The hero table's name of a hero, "Unknown Hero" when it has none.
    Q_INVOKABLE static QString heroName(qint64 heroId);
    // The address of the hero's icon, or empty.
    Q_INVOKABLE static QString heroIcon(qint64 heroId);

Q_SIGNALS:
    void cardChanged();

private:
    QStringList metaIdsFor(const QString &roleKey) const;
    QStringList fallbackIds() const;
    void reportMetaPicks();

    GoalsViewsCollaborators m_c;
    QVariantMap m_card;
    bool m_reported = false;
};

} // namespace quorvalis
