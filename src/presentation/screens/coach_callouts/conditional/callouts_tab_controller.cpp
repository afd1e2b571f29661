/*
 * Connects a callouts tab to its provider: forwards change notices, starts the first load and
 * reports how each change went. Load state is worked out from the provider at every call and not
 * stored here. Changes run as detached coroutines that may outlive the tab, so their results pass
 * through a lifetime check and then the closed flag before they reach the result line.
 */
#include "presentation/screens/coach_callouts/conditional/callouts_tab_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

namespace quorvalis {

namespace {

CalloutsTabController::Collaborators &installed()
{
    // Built at first use, so it does not depend on the order in which static objects of other
    // source files are initialised.
    static CalloutsTabController::Collaborators collaborators;
    return collaborators;
}

} // namespace

QString CalloutsTabController::quoted(const QString &text)
{
    return QStringLiteral("\u201c") + text + QStringLiteral("\u201d");
}

void CalloutsTabController::installCollaborators(Collaborators collaborators) { installed() = std::move(collaborators); }

const CalloutsTabController::Collaborators &CalloutsTabController::installedCollaborators() { return installed(); }

CalloutsTabController::CalloutsTabController(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_c(std::move(collaborators))
    , m_resultLine(new ResultLineController(m_c.clock ? *m_c.clock : Clock::system(), this))
{
    if (m_c.provider) {
        connect(m_c.provider, &CoachCalloutsProvider::changed, this, &CalloutsTabController::changed);
        // Loads only when the provider has no rules yet, so a tab opened later reuses those
        // already there.
        if (!m_c.provider->hasRules())
            runDetached(m_c.provider->loadRules(), QStringLiteral("callouts first load"));
    }
}

CalloutsTabController::~CalloutsTabController() = default;

// A reload while rules are present does not count as loading, so the tab keeps showing them.
bool CalloutsTabController::loading() const { return m_c.provider && m_c.provider->isLoading() && !rules(); }

// Also true without a provider, since there are then neither rules nor a load under way.
bool CalloutsTabController::loadFailed() const { return !rules() && !loading(); }

QString CalloutsTabController::loadErrorText() const
{
    const QString error = m_c.provider ? m_c.provider->loadErrorText() : QString();
    return error.isEmpty() ? kLoadFailedFallback : error;
}

bool CalloutsTabController::saving() const { return m_c.provider && m_c.provider->isSaving(); }

const CalloutRulesState *CalloutsTabController::rules() const
{
    if (!m_c.provider || !m_c.provider->rules())
        return nullptr;
    // Points into the provider's own data: fetch it again after each change instead of storing it.
    return &*m_c.provider->rules();
}

void CalloutsTabController::retry()
{
    if (m_c.provider && !m_closed)
        runDetached(m_c.provider->loadRules(true), QStringLiteral("callouts retry"));
}

void CalloutsTabController::close()
{
    // showMessage() tests this flag, which keeps late results away from the disposed result line.
    m_closed = true;
    m_resultLine->dispose();
}

void CalloutsTabController::showMessage(const QString &text, bool error)
{
    if (!m_closed)
        m_resultLine->show(text, error);
}

void CalloutsTabController::showResult(const std::optional<QString> &error)
{
    if (error)
        showMessage(*error, true);
    else
        showMessage(kSavedText, false);
}

void CalloutsTabController::runChange(QCoro::Task<std::optional<QString>> change, QString what)
{
    runDetached(changeTask(std::move(change)), std::move(what));
}

QCoro::Task<> CalloutsTabController::changeTask(QCoro::Task<std::optional<QString>> change)
{
    // The tab may be destroyed while the change is awaited. The QPointer then reads null and the
    // result is dropped, whereas using this directly would touch a dead object.
    QPointer<CalloutsTabController> self(this);
    const std::optional<QString> error = co_await change;
    if (self)
        self->showResult(error);
}

} // namespace quorvalis
