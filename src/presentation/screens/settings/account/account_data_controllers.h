#pragma once

// The "ACCOUNT AND DATA" rows and their two typed-phrase dialogs. Deleting
// the account asks the backend and, once it accepted, forgets the player's
// data, signs out and shows the sign-in page. "Delete data" only signs out,
// which clears this computer's cached account data; the account and its
// online data stay, and the dialog says so. The phrase, the error and the
// busy flag live in the sign-in state holder, so both dialogs share them.

#include "presentation/screens/settings/account/account_deletion_source.h"
#include "presentation/widgets/common/custom_dialog_result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

// What the rows and dialogs use; start-up installs the app's.
struct AccountDataCollaborators
{
    QPointer<AccountDeletionSource> source;
    // Drops the signed-in player's profile and statistics.
    std::function<void()> resetPlayerData;
    std::function<void(const QString &location)> navigate;
    // The external browser; a failure to open is the opener's to log.
    std::function<void(const QUrl &address)> openExternal;
    QUrl dataDeletionUrl;

    static void install(AccountDataCollaborators collaborators);
    static const AccountDataCollaborators &installed();
};

class AccountDataRowsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AccountDataRowsController(QObject *parent = nullptr);
    AccountDataRowsController(AccountDataCollaborators collaborators, QObject *parent = nullptr);

    // The data-deletion page of the legal pages, in the browser.
    Q_INVOKABLE void reviewDeletion();
    // Before either dialog opens: an empty phrase, no error.
    Q_INVOKABLE void prepareDialog();
    // The account dialog's answer: once it closed, the flow starts empty
    // again (unless the rows have gone meanwhile).
    Q_INVOKABLE void watchAccountDialog(quorvalis::DialogResult *result);
    Q_INVOKABLE void close();

private:
    AccountDataCollaborators m_c;
    bool m_closed = false;
};

class DeleteConfirmationController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString phrase READ phrase NOTIFY changed)
    Q_PROPERTY(QString typedText READ typedText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool deleting READ deleting NOTIFY changed)
    Q_PROPERTY(bool inputEnabled READ inputEnabled NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)

public:
    enum class Kind { Account, Data };
    Q_ENUM(Kind)

    static inline const QString kAccountPhrase = QStringLiteral("DELETE MY ACCOUNT");
    static inline const QString kDataPhrase = QStringLiteral("DELETE MY DATA");

    explicit DeleteConfirmationController(QObject *parent = nullptr);
    DeleteConfirmationController(AccountDataCollaborators collaborators, Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QString phrase() const { return m_kind == Kind::Account ? kAccountPhrase : kDataPhrase; }
    QString typedText() const;
    QString errorText() const;
    bool deleting() const;
    // The field and "Go back" (and Escape) while no request runs; the data
    // dialog starts none.
    bool inputEnabled() const;
    bool canConfirm() const;
    QString confirmLabel() const;

    Q_INVOKABLE void updateText(const QString &text);
    Q_INVOKABLE void confirm();
    // The dialog closed, by any road.
    Q_INVOKABLE void dismissed();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    QCoro::Task<> deleteAccountTask();

    AccountDataCollaborators m_c;
    Kind m_kind = Kind::Account;
    bool m_dismissed = false;
};

} // namespace quorvalis
