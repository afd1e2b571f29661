#pragma once

// The post-game analysis page's load step: asks the analysis provider for
// the route's match and the lessons provider for its lane lesson, once the
// page is up, for every new match, on "Try again", and once when the
// credentials arrive after the page opened without them. The page itself
// never polls; it follows the providers' notifications.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class LessonsProvider;
class PGADetailProvider;

class PgaDetailScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(QString matchId READ matchId NOTIFY changed)

public:
    struct Collaborators
    {
        QPointer<PGADetailProvider> provider;
        QPointer<LessonsProvider> lessons;
    };

    // Over the collaborators start-up installed.
    explicit PgaDetailScreenController(QObject *parent = nullptr);
    explicit PgaDetailScreenController(Collaborators collaborators, QObject *parent = nullptr);
    ~PgaDetailScreenController() override;

    // What controllers made by the page use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);

    QString location() const { return m_location; }
    // The route's location; its "matchId" path parameter is the match. A
    // different id (compared as text) loads again once the page has been
    // built; the same id changes nothing.
    void setLocation(const QString &location);
    QString matchId() const { return m_matchId; }

    // The load step; also what "Try again" runs.
    Q_INVOKABLE void load();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void loadAfterThisFrame();
    void waitForCredentials();
    void retryWhenAuthArrives();

    Collaborators m_collaborators;
    QString m_location;
    QString m_matchId;
    bool m_complete = false;
    bool m_loadQueued = false;
    QMetaObject::Connection m_authWait;
    QMetaObject::Connection m_changeWait;
};

} // namespace quorvalis
