#pragma once

// What every tab of the editor shows about the first load: the loader while
// it runs with no rules held, and "Callouts did not load" with the error and
// "Retry" after it failed. Retry forces a new load.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class CoachCalloutsProvider;

class CalloutLoadState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static inline const QString kFailedTitle = QStringLiteral("Callouts did not load");
    static inline const QString kLoadingText = QStringLiteral("Loading your callouts");

    explicit CalloutLoadState(QObject *parent = nullptr);
    CalloutLoadState(CoachCalloutsProvider *provider, QObject *parent = nullptr);

    static void installCollaborators(CoachCalloutsProvider *provider);

    bool loading() const;
    bool failed() const;
    QString error() const;

    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    QPointer<CoachCalloutsProvider> m_provider;
};

} // namespace quorvalis
