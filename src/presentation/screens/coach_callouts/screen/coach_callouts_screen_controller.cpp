/*
 * Runs the three-tab screen and keeps unsaved built-in changes from being left behind unasked.
 * Switching away from tab 0 and the router's leave hook both go through guardUnsaved(), which asks
 * the player and then saves or discards through the provider. m_guarding is set while that runs,
 * so no second question or tab switch can start. The coroutines hold a QPointer to the screen and
 * check it after waiting, because the page may be gone by then.
 */
#include "presentation/screens/coach_callouts/screen/coach_callouts_screen_controller.h"

#include "core/navigation/router.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/widgets/settings/result_line_controller.h"

#include <QVariantMap>

namespace quorvalis {

namespace {

CoachCalloutsScreenController::Collaborators &installed()
{
    static CoachCalloutsScreenController::Collaborators collaborators;
    return collaborators;
}

const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

CoachCalloutsScreenController::CoachCalloutsScreenController(QObject *parent)
    : CoachCalloutsScreenController(installed(), parent)
{ }

CoachCalloutsScreenController::CoachCalloutsScreenController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_builtinResult(new ResultLineController(this))
{
    if (m_c.provider)
        connect(m_c.provider, &CoachCalloutsProvider::changed, this, &CoachCalloutsScreenController::providerChanged);
    // The hook captures `this`, so the destructor has to clear it. Its return value says whether
    // the leave may go on at once; otherwise `proceed` is kept to finish it later.
    if (m_c.router)
        m_c.router->setLeaveHook(
            this, [this](const QString &, std::function<void()> proceed) { return onLeave(std::move(proceed)); });
}

CoachCalloutsScreenController::~CoachCalloutsScreenController()
{
    if (m_c.router)
        m_c.router->clearLeaveHook(this);
}

void CoachCalloutsScreenController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

// The count appears only from 1 up: three prompts give "Timed prompts · 3", while none, or no
// loaded rules, give the bare label. An index outside 0 to 2 gives an empty string.
QString CoachCalloutsScreenController::tabLabel(int index, const std::optional<CalloutRulesState> &rules)
{
    switch (index) {
    case 0:
        return QStringLiteral("Built-in callouts");
    case 1: {
        const QString label = QStringLiteral("Timed prompts");
        const qsizetype count = rules ? rules->customPrompts.size() : 0;
        return count >= 1 ? label + kSeparator + QString::number(count) : label;
    }
    case 2: {
        const QString label = QStringLiteral("Conditional rules");
        const qsizetype count = rules ? rules->conditionalPrompts.size() : 0;
        return count >= 1 ? label + kSeparator + QString::number(count) : label;
    }
    default:
        return {};
    }
}

QString CoachCalloutsScreenController::guardBody(int pendingCount)
{
    return QStringLiteral("You have %1 built-in callout change%2 that are not saved yet. Save them, or discard them?")
        .arg(pendingCount)
        .arg(pendingCount == 1 ? QString() : QStringLiteral("s"));
}

QStringList CoachCalloutsScreenController::tabLabels() const
{
    // Stands for "no rules" when there is no provider, so the labels come without counts.
    const std::optional<CalloutRulesState> none;
    const std::optional<CalloutRulesState> &rules = m_c.provider ? m_c.provider->rules() : none;
    QStringList labels;
    for (int i = 0; i < kTabCount; ++i)
        labels << tabLabel(i, rules);
    return labels;
}

QVariantList CoachCalloutsScreenController::segments() const
{
    // The icons are matched to the labels by position, so their order must follow the indexes in
    // tabLabel().
    static const char *const kIcons[kTabCount] = { "record_voice_over", "alarm_add", "rule" };
    const QStringList labels = tabLabels();
    QVariantList list;
    for (int i = 0; i < kTabCount; ++i)
        list << QVariantMap { { QStringLiteral("key"), QStringLiteral("callouts-tab-%1").arg(i) },
            { QStringLiteral("label"), labels.at(i) }, { QStringLiteral("icon"), QString::fromLatin1(kIcons[i]) } };
    return list;
}

bool CoachCalloutsScreenController::hasUnsavedChanges() const
{
    return m_c.provider && m_c.provider->hasUnsavedChanges();
}

void CoachCalloutsScreenController::pageShown()
{
    if (m_c.logScreenView)
        m_c.logScreenView(kScreenName);
}

void CoachCalloutsScreenController::firstFrameShown()
{
    if (m_c.provider)
        runDetached(m_c.provider->loadRules(), QStringLiteral("callouts first load"));
}

void CoachCalloutsScreenController::selectTab(int index)
{
    // A choice made while the guard is busy is dropped, not queued.
    if (index < 0 || index >= kTabCount || index == m_selected || m_guarding)
        return;
    runDetached(switchTab(index), QStringLiteral("callouts tab switch"));
}

QCoro::Task<> CoachCalloutsScreenController::switchTab(int index)
{
    QPointer<CoachCalloutsScreenController> self(this);
    // Only tab 0 edits the built-in callouts, so moving between the other two never asks.
    if (m_selected == 0) {
        const bool mayGo = co_await guardUnsaved();
        if (!self || !mayGo)
            co_return;
    }
    if (m_selected == index)
        co_return;
    m_selected = index;
    Q_EMIT selectedIndexChanged();
}

QCoro::Task<bool> CoachCalloutsScreenController::guardUnsaved()
{
    QPointer<CoachCalloutsScreenController> self(this);
    // Held as a QPointer because the provider, too, may go away while the dialog is open; it is
    // tested again after the answer.
    QPointer<CoachCalloutsProvider> provider = m_c.provider;
    if (!provider || !provider->hasUnsavedChanges())
        co_return true;
    // Without a way to ask, or with a question already open, the answer is no, so pending changes
    // are never dropped silently.
    if (m_guarding || !m_c.askUnsaved)
        co_return false;
    setGuarding(true);
    // Copied: the page may close while the dialog is open.
    const auto ask = m_c.askUnsaved;
    const std::optional<GuardAnswer> answer = co_await ask(kGuardTitle, guardBody(provider->pendingBuiltinCount()));
    if (!self)
        co_return false;
    // A dismissed dialog counts as Cancel: the changes stay pending and the player stays on the
    // screen.
    if (!provider || !answer || *answer == GuardAnswer::Cancel) {
        setGuarding(false);
        co_return false;
    }
    if (*answer == GuardAnswer::Discard) {
        provider->discardPending();
        setGuarding(false);
        co_return true;
    }
    // The guard stays on during the save, so tab choices and further leave attempts are held off
    // until its outcome is known.
    const std::optional<QString> error = co_await provider->savePending();
    if (!self)
        co_return false;
    setGuarding(false);
    if (error) {
        // The player stays where the changes are, and sees why.
        if (m_selected != 0) {
            // Set directly instead of through selectTab(), so the tab is already in place when the
            // error is shown below.
            m_selected = 0;
            Q_EMIT selectedIndexChanged();
        }
        m_builtinResult->show(*error, true);
        co_return false;
    }
    co_return true;
}

// True lets the leave go on now. False holds it back, and `proceed` runs later if the guard allows
// it. While a question is open, another leave attempt is refused and its `proceed` is not kept.
bool CoachCalloutsScreenController::onLeave(std::function<void()> proceed)
{
    if (!hasUnsavedChanges())
        return true;
    if (!m_guarding)
        runDetached(leaveWhenAllowed(std::move(proceed)), QStringLiteral("callouts leave guard"));
    return false;
}

// Takes `proceed` by value so that it outlives onLeave() while the player decides. It is called
// only if the screen still exists and the guard said yes.
QCoro::Task<> CoachCalloutsScreenController::leaveWhenAllowed(std::function<void()> proceed)
{
    QPointer<CoachCalloutsScreenController> self(this);
    const bool mayGo = co_await guardUnsaved();
    if (self && mayGo)
        proceed();
}

void CoachCalloutsScreenController::setGuarding(bool guarding)
{
    if (m_guarding == guarding)
        return;
    m_guarding = guarding;
    Q_EMIT guardingChanged();
}

} // namespace quorvalis
