#pragma once

// What the no-data profile page reads and does: the player's identity row
// from the profile held (none possible), the card's texts, the feature
// cards' size, and its two actions. "Start Coached Session" and "Start Your
// First Match" take the app bar's own way to a coached session; "Try Again"
// runs the public-profile check again.

#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PerformanceProvider;
class ProfileProvider;

class NoMatchDataController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
    Q_PROPERTY(QString playerName READ playerName NOTIFY profileChanged)
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY profileChanged)
    // The medal's address, empty when the rank has none.
    Q_PROPERTY(QString rankIconUrl READ rankIconUrl NOTIFY profileChanged)
    // "Last Played: <date>", empty without a profile.
    Q_PROPERTY(QString lastPlayed READ lastPlayed NOTIFY profileChanged)
    // The shell's page controller, whose coached-session start this page uses.
    Q_PROPERTY(quorvalis::AppBarController *appBar READ appBar WRITE setAppBar NOTIFY appBarChanged)

public:
    struct Collaborators
    {
        QPointer<PerformanceProvider> performance;
        QPointer<ProfileProvider> profile;
    };

    // Over the collaborators start-up installed.
    explicit NoMatchDataController(QObject *parent = nullptr);
    explicit NoMatchDataController(Collaborators collaborators, QObject *parent = nullptr);

    static void installCollaborators(Collaborators collaborators);

    bool hasProfile() const;
    QString playerName() const;
    QUrl photoUrl() const;
    QString rankIconUrl() const;
    QString lastPlayed() const;
    AppBarController *appBar() const { return m_appBar; }
    void setAppBar(AppBarController *appBar);

    // "title", "description", "button", "footer" and "cards" (each "icon",
    // an address, "title" and "description").
    Q_INVOKABLE static QVariantMap texts(bool isNoData);
    Q_INVOKABLE static bool isNoDataFrom(const QVariant &extra);
    // "width", "height" and "perRow" of the feature cards.
    Q_INVOKABLE static QVariantMap cardSize(qreal windowWidth, qreal available, qreal widthFactor);

    Q_INVOKABLE void startCoachedSession();
    Q_INVOKABLE void tryAgain();
    // The card's button: a first match to play, or the check to run again.
    Q_INVOKABLE void cardAction(bool isNoData);

Q_SIGNALS:
    void profileChanged();
    void appBarChanged();

private:
    Collaborators m_collaborators;
    QPointer<AppBarController> m_appBar;
};

} // namespace quorvalis
