/*
 * Derives the loading and failed views from the provider on each call and forwards its `changed`
 * signal so that bindings read them again. The default constructor takes the provider installed at
 * that moment, so installCollaborators() has to run first.
 */
#include "presentation/screens/coach_callouts/screen/callout_load_state.h"

#include "core/utils/detached_task.h"
#include "presentation/providers/coach_callouts_provider.h"

namespace quorvalis {

namespace {

// A QPointer, so it turns null if the provider is deleted.
QPointer<CoachCalloutsProvider> &installed()
{
    static QPointer<CoachCalloutsProvider> provider;
    return provider;
}

} // namespace

CalloutLoadState::CalloutLoadState(QObject *parent) : CalloutLoadState(installed(), parent)
{ }

CalloutLoadState::CalloutLoadState(CoachCalloutsProvider *provider, QObject *parent)
    : QObject(parent), m_provider(provider)
{
    if (provider)
        connect(provider, &CoachCalloutsProvider::changed, this, &CalloutLoadState::changed);
}

void CalloutLoadState::installCollaborators(CoachCalloutsProvider *provider)
{
    installed() = provider;
}

// A reload while rules are already held does not count as loading, so the tabs keep their content.
bool CalloutLoadState::loading() const
{
    return m_provider && m_provider->isLoading() && !m_provider->hasRules();
}

bool CalloutLoadState::failed() const
{
    return m_provider && !m_provider->hasRules() && !m_provider->isLoading() && m_provider->loadError().has_value();
}

QString CalloutLoadState::error() const
{
    return m_provider ? m_provider->loadErrorText() : QString();
}

void CalloutLoadState::retry()
{
    // A retry during a running load is ignored.
    if (m_provider && !m_provider->isLoading())
        runDetached(m_provider->loadRules(true), QStringLiteral("callouts retry load"));
}

} // namespace quorvalis
