/*
 * Builds the role rows from the hotkey source and starts the loads and resets asked for by the
 * page. Rows are computed afresh on each read, and the source's change signal, relayed as the
 * controller's own, is what prompts a new read. Edits and resets pass only while the coach runs
 * and the position has a role name. Loads and resets run as detached coroutines that can outlast
 * the controller, so they check after a wait whether it still exists and is open before using it.
 */
#include "presentation/screens/settings/role_hotkeys_section_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/widgets/settings/result_line_controller.h"

namespace quorvalis {

namespace {

// Created on first use with no source, no log function and a null clock, so users of the
// collaborators test each of these before use.
RoleHotkeysCollaborators &installedCollaborators()
{
    static RoleHotkeysCollaborators collaborators;
    return collaborators;
}

Clock &clockOf(const RoleHotkeysCollaborators &c)
{
    return c.clock ? *c.clock : Clock::system();
}

} // namespace

// Affects only controllers built afterwards through the default constructor: each controller keeps
// its own copy.
void RoleHotkeysCollaborators::install(RoleHotkeysCollaborators collaborators)
{
    installedCollaborators() = std::move(collaborators);
}

const RoleHotkeysCollaborators &RoleHotkeysCollaborators::installed()
{
    return installedCollaborators();
}

namespace role_hotkeys {

const QList<QPair<QString, QString>> &roles()
{
    // The position strings are the keys that rows() looks bindings up by, and the list order is
    // the row order.
    static const QList<QPair<QString, QString>> list {
        { QStringLiteral("1"), QStringLiteral("Carry") },
        { QStringLiteral("2"), QStringLiteral("Mid") },
        { QStringLiteral("3"), QStringLiteral("Offlane") },
        { QStringLiteral("4"), QStringLiteral("Soft Support") },
        { QStringLiteral("5"), QStringLiteral("Hard Support") },
    };
    return list;
}

QString roleLabel(const QString &roleName)
{
    if (roleName.isEmpty())
        return roleName;
    return roleName.left(1).toUpper() + roleName.mid(1).toLower();
}

QString clashSentence(const QString &action)
{
    return QStringLiteral("This combo conflicts with Dota 2's %1. It will still work, but both actions will trigger "
                          "in-game.")
        .arg(action);
}

} // namespace role_hotkeys

RoleHotkeysSectionController::RoleHotkeysSectionController(QObject *parent)
    : RoleHotkeysSectionController(RoleHotkeysCollaborators::installed(), parent)
{ }

// The parameter has been moved from by the time the result line is built, so the clock is read
// from m_c. This relies on m_c being declared before m_resultLine in the class.
RoleHotkeysSectionController::RoleHotkeysSectionController(RoleHotkeysCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_resultLine(new ResultLineController(clockOf(m_c), this))
{
    if (m_c.source)
        connect(m_c.source, &HotkeySettingsSource::changed, this, &RoleHotkeysSectionController::changed);
}

RoleHotkeysSectionController::~RoleHotkeysSectionController()
{
    // Covers a section destroyed without close(). After close() this is a second call, so
    // dispose() has to bear being repeated.
    m_resultLine->dispose();
}

bool RoleHotkeysSectionController::coachRunning() const
{
    return m_c.source && m_c.source->coachRunning();
}

bool RoleHotkeysSectionController::dotaDetected() const
{
    return m_c.source && m_c.source->dotaDetected();
}

QString RoleHotkeysSectionController::description() const
{
    return coachRunning() ? kRunningText : kOfflineText;
}

bool RoleHotkeysSectionController::loaded() const
{
    return m_c.source && m_c.source->bindings().has_value();
}

QVariantList RoleHotkeysSectionController::rows() const
{
    QVariantList rows;
    const std::optional<HotkeyBindingModel> model = m_c.source ? m_c.source->bindings() : std::nullopt;
    if (!model)
        return rows;
    // Read once, so the rows of one build agree on whether they can be edited.
    const bool enabled = coachRunning();
    for (const auto &[position, roleName] : role_hotkeys::roles()) {
        // A position without a binding gets no row, so the list can be shorter than roles() and a
        // row's index must not be taken for its position.
        const std::optional<SingleHotkey> hotkey = model->binding(position);
        if (!hotkey)
            continue;
        // Afresh on every build: the game's bindings or the combination may
        // have changed since.
        const std::optional<QString> clash = m_c.source->checkDotaCollision(hotkey->key, hotkey->modifiers);
        rows.append(QVariantMap {
            { QStringLiteral("position"), position },
            { QStringLiteral("roleName"), roleName },
            { QStringLiteral("label"), role_hotkeys::roleLabel(roleName) },
            { QStringLiteral("tokens"), hotkey->toDisplayTokens() },
            { QStringLiteral("clash"), clash ? role_hotkeys::clashSentence(*clash) : QString() },
            { QStringLiteral("enabled"), enabled },
        });
    }
    return rows;
}

void RoleHotkeysSectionController::open()
{
    runDetached(openTask(), QStringLiteral("role hotkeys load"));
}

QCoro::Task<> RoleHotkeysSectionController::openTask()
{
    QPointer<RoleHotkeysSectionController> self(this);
    QPointer<HotkeySettingsSource> source = m_c.source;
    if (!source || m_closed)
        co_return;
    co_await source->loadHotkeyBindings();
    // The order of the tests matters: m_closed is a member, so it may be read only once self shows
    // that the controller still exists. The source is tested as well because it can go away on its
    // own during the wait.
    if (!self || m_closed || !source)
        co_return;
    co_await source->loadDotaKeybinds();
    if (!self || m_closed || !source)
        co_return;
    co_await source->refreshDotaDetected();
}

bool RoleHotkeysSectionController::edit(const QString &position)
{
    // Text that is not a number parses to 0. An empty role name then refuses the request before
    // anything is logged or started.
    const QString roleName = roleNameForPosition(position.toInt());
    if (!coachRunning() || roleName.isEmpty())
        return false;
    logEvent(QStringLiteral("b_hotkey_edit"),
        { { QStringLiteral("position"), position }, { QStringLiteral("role"), roleName } });
    return true;
}

void RoleHotkeysSectionController::reset(const QString &position)
{
    const QString roleName = roleNameForPosition(position.toInt());
    if (!coachRunning() || roleName.isEmpty())
        return;
    logEvent(QStringLiteral("b_hotkey_reset"),
        { { QStringLiteral("position"), position }, { QStringLiteral("role"), roleName } });
    runDetached(resetTask(position, roleName), QStringLiteral("role hotkey reset"));
}

// Both strings are taken by value because reset() returns, and its references may end, while the
// coroutine is still waiting.
QCoro::Task<> RoleHotkeysSectionController::resetTask(QString position, QString roleName)
{
    QPointer<RoleHotkeysSectionController> self(this);
    QPointer<HotkeySettingsSource> source = m_c.source;
    if (!source)
        co_return;
    const std::optional<QString> failure = co_await source->resetHotkeyBinding(position);
    // Closing the section does not undo or stop a reset already sent; only its result message is
    // dropped.
    if (!self || m_closed)
        co_return;
    if (failure)
        m_resultLine->show(*failure, true);
    else
        m_resultLine->show(role_hotkeys::roleLabel(roleName) + QStringLiteral(" hotkey reset"));
}

void RoleHotkeysSectionController::close()
{
    // Nothing clears this flag, so a closed controller stays closed: a later open() returns
    // without loading.
    m_closed = true;
    m_resultLine->dispose();
}

void RoleHotkeysSectionController::logEvent(const QString &name, const QVariantMap &parameters) const
{
    // Calling an empty std::function throws, so a missing logger is skipped.
    if (m_c.logEvent)
        m_c.logEvent(name, parameters);
}

} // namespace quorvalis
