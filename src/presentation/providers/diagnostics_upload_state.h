#pragma once

// The settings page's diagnostics upload: whether one runs, why the last one
// failed, its ticket, and the client's own count of uploads in the last hour.
// The settings page checks isRateLimited before it asks for an upload.

#include "core/utils/clock.h"
#include "data/repositories/settings_repository.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class DiagnosticsUploadState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY changed)
    Q_PROPERTY(QString uploadError READ uploadErrorText NOTIFY changed)
    Q_PROPERTY(QString lastTicketId READ lastTicketIdText NOTIFY changed)

public:
    static constexpr int kUploadsPerHour = 5;
    static inline const QString kFallbackError = QStringLiteral("Upload failed. Please try again.");

    // Builds the repository for a token; the production one sends to the
    // main API host.
    using RepositoryFactory = std::function<std::unique_ptr<SettingsRepository>()>;

    explicit DiagnosticsUploadState(
        RepositoryFactory factory, Clock &clock = Clock::system(), QObject *parent = nullptr);

    bool isUploading() const { return m_isUploading; }
    const std::optional<QString> &uploadError() const { return m_uploadError; }
    const std::optional<QString> &lastTicketId() const { return m_lastTicketId; }
    QString uploadErrorText() const { return m_uploadError.value_or(QString()); }
    QString lastTicketIdText() const { return m_lastTicketId.value_or(QString()); }

    // A new token builds a new repository; no notification.
    void updateAuth(const QString &token);
    // Nothing while an upload runs or before the first updateAuth.
    QCoro::Task<> uploadDiagnostics();
    // Five or more successful uploads within the last hour.
    bool isRateLimited();

    // The successful uploads of this run, shared by every instance.
    static void forgetUploads();

Q_SIGNALS:
    void changed();

private:
    RepositoryFactory m_factory;
    Clock &m_clock;
    std::shared_ptr<SettingsRepository> m_repository;
    QString m_token;
    bool m_isUploading = false;
    std::optional<QString> m_uploadError;
    std::optional<QString> m_lastTicketId;
};

} // namespace quorvalis
