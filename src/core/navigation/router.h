#pragma once

// The application's one router. Every navigation replaces the current
// location (there is no page stack across top-level routes); the redirect
// function runs for every navigation and on every refresh, at most five
// redirects in a row. QML's outlet reads the current match and draws it.

#include "core/navigation/app_routes.h"
#include "core/navigation/redirect_rules.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace quorvalis {

Q_DECLARE_LOGGING_CATEGORY(lcRouter)

class Router : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
    Q_PROPERTY(QString pattern READ pattern NOTIFY locationChanged)
    Q_PROPERTY(QVariantMap arguments READ arguments NOTIFY locationChanged)
    Q_PROPERTY(bool inShell READ inShell NOTIFY locationChanged)
    Q_PROPERTY(int branchIndex READ branchIndex NOTIFY locationChanged)
    Q_PROPERTY(QString error READ error NOTIFY locationChanged)

public:
    static constexpr int kRedirectLimit = 5;
    static constexpr auto kInitialLocation = "/login";

    // Gathers the redirect inputs for a matched path.
    using InputsSource = std::function<RedirectInputs(const QString &path)>;
    // Told of every location actually reached (error-report breadcrumbs).
    using Observer = std::function<void(const QString &from, const QString &to)>;
    // Asked before a navigation leaves the current location for `target`.
    // True lets it go on at once; false holds it, and the hook may run
    // `proceed` later (once) to complete it, or never to drop it.
    using LeaveHook = std::function<bool(const QString &target, std::function<void()> proceed)>;

    explicit Router(InputsSource inputs, QObject *parent = nullptr);

    QString location() const { return m_location; }
    QString path() const { return m_match ? m_match->path : QString(); }
    QString pattern() const { return m_match ? m_match->route->pattern : QString(); }
    QVariantMap arguments() const { return m_arguments; }
    bool inShell() const { return m_match && m_match->route->kind != RouteKind::TopLevel; }
    int branchIndex() const { return m_match ? m_match->route->branchIndex : -1; }
    // Set when the last navigation ended on the error page.
    QString error() const { return m_error; }

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // One page at a time may hold a leave hook; it goes with its owner.
    void setLeaveHook(QObject *owner, LeaveHook hook);
    void clearLeaveHook(QObject *owner);
    bool hasLeaveHook() const { return m_leaveOwner && m_leaveHook; }
    // Runs `navigation` now when nothing holds the current location (or the
    // target is the current location), else hands it to the leave hook.
    // Navigations that `navigation` starts are not asked again.
    void whenLeaveAllowed(const QString &target, std::function<void()> navigation);

    // Replaces the current location ("/" stands for the initial location),
    // once the leave hook allows it.
    Q_INVOKABLE void go(const QString &location, const QVariantMap &extra = {});
    // Re-runs the redirect for the current location; not asked of the leave
    // hook, since a redirect (a sign-out) must not wait for a page.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void locationChanged();

private:
    void navigate(QString location, QVariantMap extra);
    void runApproved(const std::function<void()> &navigation);

    InputsSource m_inputs;
    Observer m_observer;
    QString m_location;
    QVariantMap m_extra;
    std::optional<RouteMatch> m_match;
    QVariantMap m_arguments;
    QString m_error;
    QPointer<QObject> m_leaveOwner;
    LeaveHook m_leaveHook;
    bool m_leaveApproved = false;
};

} // namespace quorvalis
