/*
 * Drives the removal of a player's data or account from the settings page. The typed text, the
 * error and the progress live in the shared deletion source, so the rows controller can reset the
 * flow that the confirmation controller shows. Confirming takes one of two paths: for data, the
 * dialog closes first and the reset and sign-out follow; for an account, the source must accept
 * the deletion before the reset, the sign-out, the closing and the redirect, in that order.
 */
#include "presentation/screens/settings/account/account_data_controllers.h"

#include "core/utils/detached_task.h"
#include "presentation/widgets/common/custom_dialog_result.h"

namespace quorvalis {

namespace {

AccountDataCollaborators &installedCollaborators()
{
    static AccountDataCollaborators collaborators;
    return collaborators;
}

} // namespace

void AccountDataCollaborators::install(AccountDataCollaborators collaborators)
{
    installedCollaborators() = std::move(collaborators);
}

const AccountDataCollaborators &AccountDataCollaborators::installed()
{
    return installedCollaborators();
}

AccountDataRowsController::AccountDataRowsController(QObject *parent)
    : AccountDataRowsController(AccountDataCollaborators::installed(), parent)
{ }

AccountDataRowsController::AccountDataRowsController(AccountDataCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

void AccountDataRowsController::reviewDeletion()
{
    if (m_c.openExternal && m_c.dataDeletionUrl.isValid())
        m_c.openExternal(m_c.dataDeletionUrl);
}

void AccountDataRowsController::prepareDialog()
{
    if (m_c.source)
        m_c.source->resetFlow();
}

void AccountDataRowsController::watchAccountDialog(DialogResult *result)
{
    if (!result)
        return;
    // Looks at m_closed when it runs, not when it is connected, so a dialog that resolves after
    // close() leaves the flow untouched.
    auto reset = [this] {
        if (!m_closed && m_c.source)
            m_c.source->resetFlow();
    };
    // An already finished result is handled at once, as its signal may have gone out before this
    // connection could be made.
    if (result->finished()) {
        reset();
        return;
    }
    connect(result, &DialogResult::resolved, this, reset, Qt::SingleShotConnection);
}

void AccountDataRowsController::close()
{
    m_closed = true;
}

DeleteConfirmationController::DeleteConfirmationController(QObject *parent)
    : DeleteConfirmationController(AccountDataCollaborators::installed(), Kind::Account, parent)
{ }

DeleteConfirmationController::DeleteConfirmationController(
    AccountDataCollaborators collaborators, Kind kind, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_kind(kind)
{
    if (m_c.source)
        connect(m_c.source, &AccountDeletionSource::changed, this, &DeleteConfirmationController::changed);
}

void DeleteConfirmationController::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT changed();
}

QString DeleteConfirmationController::typedText() const
{
    return m_c.source ? m_c.source->typedText() : QString();
}

QString DeleteConfirmationController::errorText() const
{
    return m_c.source ? m_c.source->deletionError().value_or(QString()) : QString();
}

bool DeleteConfirmationController::deleting() const
{
    return m_c.source && m_c.source->deleting();
}

bool DeleteConfirmationController::inputEnabled() const
{
    // Only the account kind locks its field while a deletion runs; updateText() relies on this to
    // ignore typing meanwhile.
    return m_kind == Kind::Data || !deleting();
}

// Without a source nothing can be confirmed. The account rule is left to the source, while the
// data kind needs the phrase exactly, including case and spaces.
bool DeleteConfirmationController::canConfirm() const
{
    if (!m_c.source)
        return false;
    if (m_kind == Kind::Account)
        return m_c.source->canSubmitAccountDeletion();
    return m_c.source->typedText() == kDataPhrase;
}

QString DeleteConfirmationController::confirmLabel() const
{
    if (m_kind == Kind::Data)
        return QStringLiteral("Delete data");
    return deleting() ? QStringLiteral("Deleting…") : QStringLiteral("Delete account");
}

void DeleteConfirmationController::updateText(const QString &text)
{
    if (m_c.source && inputEnabled())
        m_c.source->updateTypedText(text);
}

void DeleteConfirmationController::confirm()
{
    if (m_dismissed || !canConfirm())
        return;
    if (m_kind == Kind::Account) {
        runDetached(deleteAccountTask(), QStringLiteral("account deletion"));
        return;
    }
    // Taken first: closing may end this controller with its dialog.
    const AccountDataCollaborators c = m_c;
    Q_EMIT closeRequested();
    if (c.resetPlayerData)
        c.resetPlayerData();
    // The redirect rules take the player to the sign-in page once the
    // sign-out has finished; nothing waits for it here.
    if (c.source)
        runDetached(c.source->logout(), QStringLiteral("sign-out after data deletion"));
}

QCoro::Task<> DeleteConfirmationController::deleteAccountTask()
{
    // The controller may be destroyed during either wait. The guard is therefore tested before
    // m_dismissed is read, and the collaborators are copied into the coroutine's frame to stay
    // usable.
    QPointer<DeleteConfirmationController> self(this);
    const AccountDataCollaborators c = m_c;
    QPointer<AccountDeletionSource> source = c.source;
    if (!source)
        co_return;
    const bool accepted = co_await source->submitAccountDeletion();
    // Refused: the dialog stays open with the holder's message under the
    // field, and the player may try again.
    if (!accepted || !self || m_dismissed)
        co_return;
    if (c.resetPlayerData)
        c.resetPlayerData();
    // Checked again, since the source may have gone away while the deletion was being submitted.
    if (source)
        co_await source->logout();
    // A dialog dismissed during the sign-out is neither closed again nor followed by a redirect.
    if (!self || m_dismissed)
        co_return;
    Q_EMIT closeRequested();
    // Uses the local copy, because the close request just above may already have ended this
    // controller.
    if (c.navigate)
        c.navigate(QStringLiteral("/login"));
}

void DeleteConfirmationController::dismissed()
{
    // Stops later confirmations and is read by deleteAccountTask() after each of its waits.
    m_dismissed = true;
}

} // namespace quorvalis
