#pragma once

// What the timed prompts and conditional rules tabs share: the provider they
// read, the first load (and its retry after a failure), the saving flag
// that disables every change while one is on its way, and the result line.
// Rules always come fresh from the provider; a tab rebuilds whenever it
// notifies. A result that arrives after the tab was closed shows nothing.

#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/widgets/settings/result_line_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class Clock;

class CalloutsTabController : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    struct Collaborators
    {
        QPointer<CoachCalloutsProvider> provider;
        // The system clock when null.
        Clock *clock = nullptr;
    };

    static inline const QString kSavedText = QStringLiteral("Saved. Applies from your next match.");
    static inline const QString kLoadFailedTitle = QStringLiteral("Callouts did not load");
    static inline const QString kLoadFailedFallback = QStringLiteral("Could not load your callouts.");

    // A spoken text as rows and dialogs quote it.
    static QString quoted(const QString &text);

    // What tabs made by the screen use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);
    static const Collaborators &installedCollaborators();

    ~CalloutsTabController() override;

    // Loading and nothing loaded yet.
    bool loading() const;
    // Not loading and nothing loaded: the tab offers "Retry".
    bool loadFailed() const;
    QString loadErrorText() const;
    bool saving() const;
    ResultLineController *resultLine() const { return m_resultLine; }
    bool isClosed() const { return m_closed; }

    Q_INVOKABLE void retry();
    // The tab left the screen.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

protected:
    CalloutsTabController(Collaborators collaborators, QObject *parent);

    CoachCalloutsProvider *provider() const { return m_c.provider; }
    const CalloutRulesState *rules() const;
    // No error: the saved message; an error in red. Nothing once closed.
    void showResult(const std::optional<QString> &error);
    void showMessage(const QString &text, bool error);
    // Runs an operation of the provider and shows its outcome.
    void runChange(QCoro::Task<std::optional<QString>> change, QString what);

private:
    QCoro::Task<> changeTask(QCoro::Task<std::optional<QString>> change);

    Collaborators m_c;
    ResultLineController *m_resultLine = nullptr;
    bool m_closed = false;
};

} // namespace quorvalis
