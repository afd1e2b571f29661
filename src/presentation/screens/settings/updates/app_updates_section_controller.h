#pragma once

// The settings page's "APP UPDATES" group: which build runs (version, patch,
// last check) with a code-push check now, the full updater's row, the
// stable/beta track switch and the reset of cached updates. Switching the
// track and resetting clear the code-push cache and the restart-loop
// warning; the app restarts 300 ms after it is asked to, through the relaunch
// path. One controller per shown section: what it started does not touch it
// once it is closed.

#include "presentation/screens/settings/updates/update_section_texts.h"
#include "presentation/widgets/settings/result_line_controller.h"
#include "presentation/widgets/settings/settings_confirm.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvalis {

class Clock;

// What both app update controllers read and ask; start-up installs the app's.
struct UpdateSectionsCollaborators
{
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString body, SettingsConfirmOptions options)>;
    using Watch = std::function<void(QObject *context, std::function<void()> changed)>;

    struct CodePushFigures
    {
        update_texts::CodePushActivity activity = update_texts::CodePushActivity::idle;
        int progress = 0;
        std::optional<QDateTime> lastCheckedAt;
    };

    // The code-push updater.
    std::function<CodePushFigures()> codePush;
    std::function<QCoro::Task<>()> checkNow;
    // The running package's version; none or a throw when it cannot be read.
    std::function<std::optional<QString>()> packageVersion;
    // The booted patch; none without one or without the updater; may throw.
    std::function<QCoro::Task<std::optional<int>>()> currentPatch;
    // Called with a context and a callback on each change of the code-push
    // updater or of the stored track.
    Watch watch;

    // The stored track ("stable" or "staging"); its write may throw.
    std::function<QString()> readTrack;
    std::function<QCoro::Task<>(bool beta)> writeTrack;

    // The full updater; none without one (its row then shows nothing).
    std::function<std::optional<update_texts::BinaryFigures>()> binary;
    std::function<QCoro::Task<>()> binaryCheckNow;
    Watch watchBinary;

    std::function<void()> clearCodePushCache;
    std::function<QCoro::Task<>()> clearLoopWarning;
    // Ends this process and starts it again; does not return.
    std::function<QCoro::Task<>()> relaunch;
    // showSettingsConfirm when unset.
    Confirm confirm;
    // The system clock when null.
    Clock *clock = nullptr;

    static void install(UpdateSectionsCollaborators collaborators);
    static const UpdateSectionsCollaborators &installed();
};

class AppUpdatesSectionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString checkLabel READ checkLabel NOTIFY changed)
    Q_PROPERTY(bool checkEnabled READ checkEnabled NOTIFY changed)
    Q_PROPERTY(bool beta READ beta NOTIFY changed)
    Q_PROPERTY(QString betaDescription READ betaDescription NOTIFY changed)
    Q_PROPERTY(bool restartPending READ restartPending NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    static constexpr std::chrono::milliseconds kRestartDelay { 300 };
    static inline const QString kChannelChanged = QStringLiteral("Channel changed. Restart Quorvalis to apply it.");

    // Over the installed collaborators.
    explicit AppUpdatesSectionController(QObject *parent = nullptr);
    explicit AppUpdatesSectionController(UpdateSectionsCollaborators collaborators, QObject *parent = nullptr);
    ~AppUpdatesSectionController() override;

    QString runningVersion() const { return m_version; }
    QString patchLabel() const { return m_patchLabel; }
    QString versionText() const;
    QString checkLabel() const;
    bool checkEnabled() const;
    bool beta() const;
    QString betaDescription() const;
    bool restartPending() const { return m_restartPending; }
    // A switch or a reset is being asked or carried out.
    bool busy() const { return m_flowRunning; }
    ResultLineController *resultLine() const { return m_resultLine; }

    // When the section is first built: the running build.
    Q_INVOKABLE void open();
    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void switchTrack(bool beta);
    Q_INVOKABLE void resetUpdates();
    Q_INVOKABLE void restartNow();
    // The section left the page.
    Q_INVOKABLE void close();

    // The awaitable forms, for tests.
    QCoro::Task<> readRunningBuild();
    QCoro::Task<> checkNowTask();
    QCoro::Task<> switchTrackTask(bool beta);
    QCoro::Task<> resetTask();

Q_SIGNALS:
    void changed();

private:
    UpdateSectionsCollaborators::CodePushFigures codePush() const;
    QCoro::Task<bool> confirm(QString title, QString body, SettingsConfirmOptions options);
    QCoro::Task<> clearCaches();
    void restart();

    UpdateSectionsCollaborators m_c;
    ResultLineController *m_resultLine = nullptr;
    QString m_version = QString::fromUtf8(update_texts::kDash);
    QString m_patchLabel = QString::fromUtf8(update_texts::kDash);
    bool m_checking = false;
    bool m_restartPending = false;
    bool m_flowRunning = false;
    bool m_closed = false;
};

// The full updater's row of the group; it shows nothing without the updater.
class BinaryUpdateSettingsSectionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)
    Q_PROPERTY(QString releaseChannel READ releaseChannel NOTIFY changed)
    Q_PROPERTY(QString latestRelease READ latestRelease NOTIFY changed)
    Q_PROPERTY(QString lastChecked READ lastChecked NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    Q_PROPERTY(QString checkLabel READ checkLabel NOTIFY changed)
    Q_PROPERTY(bool checkEnabled READ checkEnabled NOTIFY changed)

public:
    explicit BinaryUpdateSettingsSectionController(QObject *parent = nullptr);
    explicit BinaryUpdateSettingsSectionController(
        UpdateSectionsCollaborators collaborators, QObject *parent = nullptr);

    bool available() const { return figures().has_value(); }
    QString appVersion() const;
    QString releaseChannel() const;
    QString latestRelease() const;
    QString lastChecked() const;
    QString status() const;
    bool statusIsError() const;
    QString checkLabel() const;
    bool checkEnabled() const;

    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    std::optional<update_texts::BinaryFigures> figures() const;

    UpdateSectionsCollaborators m_c;
    bool m_closed = false;
};

} // namespace quorvalis
