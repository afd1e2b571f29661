#pragma once

// What the account and data rows and their dialogs read and ask of the
// sign-in state holder: the typed phrase, the deletion error and whether a
// deletion runs, all kept there so both dialogs share one flow. The views
// depend on this face only, so they can be shown without a backend.

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class AuthProvider;

class AccountDeletionSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AccountDeletionSource() override = default;

    virtual QString typedText() const = 0;
    virtual std::optional<QString> deletionError() const = 0;
    virtual bool deleting() const = 0;
    virtual bool canSubmitAccountDeletion() const = 0;
    // Stores the text trimmed and clears the error.
    virtual void updateTypedText(const QString &text) = 0;
    virtual void resetFlow() = 0;
    // True once the backend accepted the deletion; else the error is set.
    virtual QCoro::Task<bool> submitAccountDeletion() = 0;
    virtual QCoro::Task<> logout() = 0;

Q_SIGNALS:
    void changed();
};

// Over the app's AuthProvider. Once it is gone nothing can be submitted.
class AuthAccountDeletionSource final : public AccountDeletionSource
{
    Q_OBJECT

public:
    explicit AuthAccountDeletionSource(AuthProvider *auth, QObject *parent = nullptr);

    QString typedText() const override;
    std::optional<QString> deletionError() const override;
    bool deleting() const override;
    bool canSubmitAccountDeletion() const override;
    void updateTypedText(const QString &text) override;
    void resetFlow() override;
    QCoro::Task<bool> submitAccountDeletion() override;
    QCoro::Task<> logout() override;

private:
    QPointer<AuthProvider> m_auth;
};

} // namespace quorvalis
