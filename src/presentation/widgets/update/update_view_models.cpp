/*
 * Connects the update services to the views through snapshots. A view model reads a snapshot
 * through a callback, compares it with the last one and emits changed only on a difference; user
 * actions go back through other callbacks. The popover content, the dialog host and the shared
 * UpdateViews object listen to changed and derive their own state from the snapshots. A callback
 * that was not supplied is skipped, and a missing reader gives a default snapshot.
 */
#include "presentation/widgets/update/update_view_models.h"

#include <QJSEngine>
#include <QMetaProperty>

namespace quorvalis {

using namespace update_views;

BinaryUpdateViewModel::BinaryUpdateViewModel(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
    m_dialog = forcedDialogRow(m_snapshot, m_sources.platform);
    refresh();
}

// The dialog and chip rows are derived again on each refresh, and changed is emitted when the
// snapshot or either row differs.
void BinaryUpdateViewModel::refresh()
{
    const BinarySnapshot next = m_sources.read ? m_sources.read() : BinarySnapshot {};
    const DialogRow dialog = forcedDialogRow(next, m_sources.platform);
    const ChipRow chip = indicatorRow(next);
    if (next == m_snapshot && dialog == m_dialog && chip == m_chip)
        return;
    // All three members are stored before the signal, so a slot that reads them sees one
    // consistent state.
    m_snapshot = next;
    m_dialog = dialog;
    m_chip = chip;
    Q_EMIT changed();
}

void BinaryUpdateViewModel::run(const std::function<void()> &action)
{
    if (action)
        action();
}

void BinaryUpdateViewModel::dialogAction()
{
    // Acts on the row last derived by refresh; with another action the call does nothing.
    if (m_dialog.action == ButtonAction::requestApply)
        run(m_sources.requestApply);
}

void BinaryUpdateViewModel::chipTap()
{
    // The tap follows the stored chip row, so it does what that row offered even if the service
    // has moved on since the last refresh.
    switch (m_chip.tap) {
    case ChipTap::none:
        return;
    case ChipTap::cancelPendingApply:
        run(m_sources.cancelPendingApply);
        return;
    case ChipTap::checkNow:
        run(m_sources.checkNow);
        return;
    }
}

void BinaryUpdateViewModel::requestApply()
{
    run(m_sources.requestApply);
}

void BinaryUpdateViewModel::notifyBackendReady()
{
    run(m_sources.notifyBackendReady);
}

CodePushViewModel::CodePushViewModel(Sources sources, QObject *parent) : QObject(parent), m_sources(std::move(sources))
{
    refresh();
}

void CodePushViewModel::refresh()
{
    const CodePushSnapshot next = m_sources.read ? m_sources.read() : CodePushSnapshot {};
    if (next == m_snapshot)
        return;
    m_snapshot = next;
    Q_EMIT changed();
}

void CodePushViewModel::dismiss()
{
    if (m_sources.dismiss)
        m_sources.dismiss();
}

void CodePushViewModel::applyAndRestart()
{
    if (m_sources.applyAndRestart)
        m_sources.applyAndRestart();
}

UpdatePopoverContent::UpdatePopoverContent(QObject *parent) : QObject(parent)
{
    rebuild();
}

void UpdatePopoverContent::setBinaryService(BinaryUpdateViewModel *model)
{
    if (m_binary == model)
        return;
    m_binary = model;
    // The connections are renewed before inputsChanged, so while listening the content already
    // reflects the new model when the signal arrives.
    reconnect();
    Q_EMIT inputsChanged();
}

void UpdatePopoverContent::setUpdates(CodePushViewModel *model)
{
    if (m_updates == model)
        return;
    m_updates = model;
    reconnect();
    Q_EMIT inputsChanged();
}

void UpdatePopoverContent::setListening(bool listening)
{
    if (m_listening == listening)
        return;
    m_listening = listening;
    reconnect();
    Q_EMIT inputsChanged();
}

// Both old connections are dropped first, so a model is never connected twice. While not
// listening, the content stays as it was, even when a model is replaced.
void UpdatePopoverContent::reconnect()
{
    disconnect(m_binaryConnection);
    disconnect(m_updatesConnection);
    if (!m_listening)
        return;
    if (m_binary)
        m_binaryConnection = connect(m_binary, &BinaryUpdateViewModel::changed, this, &UpdatePopoverContent::rebuild);
    if (m_updates)
        m_updatesConnection = connect(m_updates, &CodePushViewModel::changed, this, &UpdatePopoverContent::rebuild);
    // Catches up with changes that happened while nothing was connected.
    rebuild();
}

void UpdatePopoverContent::rebuild()
{
    // An empty optional tells popoverContent that there is no model, which differs from a model
    // holding a default snapshot.
    std::optional<BinarySnapshot> binary;
    if (m_binary)
        binary = m_binary->snapshot();
    std::optional<CodePushSnapshot> patch;
    if (m_updates)
        patch = m_updates->snapshot();
    const PopoverContent next = popoverContent(binary, patch);
    if (next == m_content)
        return;
    m_content = next;
    Q_EMIT changed();
}

// The card on show selects the route: a ready binary is requested through its service, a ready
// patch is applied directly. With another card, or with the model gone, nothing happens.
void UpdatePopoverContent::restartNow()
{
    if (m_content.card == update_views::Card::readyBinary && m_binary)
        m_binary->requestApply();
    else if (m_content.card == update_views::Card::readyPatch && m_updates)
        m_updates->applyAndRestart();
}

void UpdatePopoverContent::dismissPatch()
{
    if (m_updates)
        m_updates->dismiss();
}

LoopGuardModel::LoopGuardModel(Sources sources, QObject *parent) : QObject(parent), m_sources(std::move(sources))
{ }

bool LoopGuardModel::hasPendingLoopWarning() const
{
    // Without a callback the answer is false.
    return m_sources.hasPendingLoopWarning && m_sources.hasPendingLoopWarning();
}

void LoopGuardModel::clearLoopWarning()
{
    if (m_sources.clearLoopWarning)
        m_sources.clearLoopWarning();
}

void LoopGuardModel::openSettings()
{
    if (m_sources.openSettings)
        m_sources.openSettings();
}

BinaryUpdateHostController::BinaryUpdateHostController(QObject *parent) : QObject(parent)
{ }

void BinaryUpdateHostController::setService(BinaryUpdateViewModel *service)
{
    if (m_service == service)
        return;
    disconnect(m_serviceConnection);
    m_service = service;
    if (service)
        m_serviceConnection
            = connect(service, &BinaryUpdateViewModel::changed, this, &BinaryUpdateHostController::forcedCheck);
    Q_EMIT serviceChanged();
    // The new service may already hold a forced offer or be waiting for the ready notice, and
    // neither would emit a signal now, so both checks run at once.
    forcedCheck();
    backendReadyCheck();
}

void BinaryUpdateHostController::setGoalSetting(QObject *provider)
{
    if (m_goalSetting == provider)
        return;
    disconnect(m_goalConnection);
    m_goalSetting = provider;
    // Once the notice has been sent there is nothing left to listen for, so later providers are
    // stored without a connection.
    if (provider && !m_backendReadyNotified) {
        const QMetaObject *meta = provider->metaObject();
        // The property is found by name, so the provider's class need not be known here. One
        // without the property, or without a notify signal, is only checked when it or the service
        // is set.
        const int index = meta->indexOfProperty("isBackendReady");
        if (index >= 0 && meta->property(index).hasNotifySignal()) {
            // Connecting a notify signal found at run time needs the slot as a QMetaMethod. The
            // text must match the slot's signature; after a rename the lookup would fail at run
            // time, not at compile time.
            const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("backendReadyCheck()"));
            m_goalConnection = connect(provider, meta->property(index).notifySignal(), this, slot);
        }
    }
    Q_EMIT goalSettingChanged();
    backendReadyCheck();
}

// Tells the service once in this controller's life that the backend is ready. It needs both the
// provider and the service, which may arrive in either order, so each setter calls it.
void BinaryUpdateHostController::backendReadyCheck()
{
    if (m_backendReadyNotified || !m_goalSetting || !m_service)
        return;
    if (!m_goalSetting->property("isBackendReady").toBool())
        return;
    // Set before the call, so a nested check triggered by the service returns at once.
    m_backendReadyNotified = true;
    disconnect(m_goalConnection);
    m_service->notifyBackendReady();
}

void BinaryUpdateHostController::setDialogHostReady(bool ready)
{
    if (m_dialogHostReady == ready)
        return;
    m_dialogHostReady = ready;
    Q_EMIT dialogHostReadyChanged();
    forcedCheck();
}

void BinaryUpdateHostController::forcedCheck()
{
    // An open dialog blocks a second one, however often the service emits changed.
    if (m_dialogShowing || !m_service || !m_service->forcedOffer())
        return;
    // The check runs again when the host appears.
    if (!m_dialogHostReady)
        return;
    // The flag is raised before showDialog, so a change arriving while the dialog opens finds it
    // already showing.
    m_dialogShowing = true;
    Q_EMIT dialogShowingChanged();
    Q_EMIT showDialog();
}

// Only clears the flag. An offer that is still forced shows the dialog again at the next
// forcedCheck, for example when the service emits changed.
void BinaryUpdateHostController::dialogClosed()
{
    if (!m_dialogShowing)
        return;
    m_dialogShowing = false;
    Q_EMIT dialogShowingChanged();
}

UpdateViews::UpdateViews(QObject *parent) : QObject(parent)
{ }

UpdateViews &UpdateViews::instance()
{
    static UpdateViews views(nullptr);
    return views;
}

UpdateViews *UpdateViews::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function static, so the QML engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

// Replaces the whole installation: a pointer left null clears the earlier one. The old connections
// go first, so models from an earlier call no longer trigger recompute.
void UpdateViews::install(const Installation &installation)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_binary = installation.binary;
    m_codePush = installation.codePush;
    m_loopGuard = installation.loopGuard;
    m_goalSetting = installation.goalSetting;
    if (m_binary)
        m_connections.append(connect(m_binary, &BinaryUpdateViewModel::changed, this, &UpdateViews::recompute));
    if (m_codePush)
        m_connections.append(connect(m_codePush, &CodePushViewModel::changed, this, &UpdateViews::recompute));
    // The new pointers are in place when installed is emitted, but the icon state is still the old
    // one until recompute runs.
    Q_EMIT installed();
    recompute();
}

void UpdateViews::recompute()
{
    std::optional<BinarySnapshot> binary;
    if (m_binary)
        binary = m_binary->snapshot();
    std::optional<CodePushSnapshot> patch;
    if (m_codePush)
        patch = m_codePush->snapshot();
    const bool shown = update_views::updateIconShown(binary, patch);
    // Many snapshot changes leave the icon as it is, and those emit nothing.
    if (shown == m_updateIconShown)
        return;
    m_updateIconShown = shown;
    Q_EMIT updateIconShownChanged();
}

} // namespace quorvalis
