#pragma once

// Browser-like back and forward for the custom title bar. The router
// replaces its location on every navigation, so the history keeps its own
// stacks by watching the location. The sign-in, consent and GSI set-up
// screens start the history afresh.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace quorvalis {

class Router;

class NavigationHistory : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)

public:
    static constexpr int kMaxEntries = 50;
    static constexpr auto kHomeLocation = "/performance-profile";

    explicit NavigationHistory(QObject *parent = nullptr);

    static NavigationHistory &instance();

    void attach(Router *router);

    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    QStringList backStack() const { return m_back; }
    QStringList forwardStack() const { return m_forward; }
    std::optional<QString> current() const { return m_current; }

    // Both ask the router's leave hook before the stacks move, so a page
    // that keeps the player (unsaved changes) leaves the history as it was.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    Q_INVOKABLE void goHome();

Q_SIGNALS:
    void changed();

private:
    void onLocationChanged();
    void stepBack();
    void stepForward();
    static void pushCapped(QStringList &stack, const QString &entry);

    QPointer<Router> m_router;
    QStringList m_back;
    QStringList m_forward;
    std::optional<QString> m_current;
    bool m_historyNavigation = false;
};

} // namespace quorvalis
