#pragma once

// The settings page's "COACH PATCHES" group: the coach's plugin-patch state
// (binary and patch versions, code build, channel, last check, install
// time) with its notes, a patch check now, the production/beta patch
// channel switch and the reset to the coach's bundled code. Every control
// waits while the patch service is busy or the coach has never run. A check's
// outcome is shown once, in the group's result line.

#include "presentation/widgets/settings/result_line_controller.h"
#include "presentation/widgets/settings/settings_confirm.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class Clock;
class CoachPatchService;

// What the section shows of the coach patch service.
struct CoachPatchFigures
{
    enum class State { idle, checking, switching, resetting, restarting, failed };
    enum class Outcome { none, upToDate, updated, unauthorized, failed, notChecked };

    State state = State::idle;
    bool hasPluginState = false;
    std::optional<QString> binaryVersion;
    std::optional<QString> patchVersion;
    std::optional<QString> channel;
    std::optional<QString> lastCheck; // ISO-8601 text as the coach wrote it
    std::optional<QDateTime> installedAt;
    bool liveStatusAvailable = false;
    std::optional<QString> codeBuild;
    bool killSwitch = false;
    std::optional<QString> versionNote;
    std::optional<QString> error;
    Outcome outcome = Outcome::none;
    std::optional<QString> notCheckedMessage;
    bool waitingForRestart = false;

    static CoachPatchFigures of(const CoachPatchService &service);
};

struct CoachPatchSectionCollaborators
{
    std::function<CoachPatchFigures()> read;
    std::function<QCoro::Task<>()> fetchStatus;
    std::function<QCoro::Task<>()> checkForPatchNow;
    std::function<QCoro::Task<>(QString channel)> switchEnv;
    std::function<QCoro::Task<>()> resetPatches;
    std::function<void()> consumeCheckOutcome;
    // Calls back on every notification of the service while `context` lives.
    std::function<void(QObject *context, std::function<void()> changed)> watch;
    // showSettingsConfirm when unset.
    std::function<QCoro::Task<bool>(QString title, QString body, SettingsConfirmOptions options)> confirm;
    // The system clock when null.
    Clock *clock = nullptr;

    // Over the process's CoachPatchService.
    static CoachPatchSectionCollaborators over(CoachPatchService &service);
    static void install(CoachPatchSectionCollaborators collaborators);
    static const CoachPatchSectionCollaborators &installed();
};

namespace coach_patch_texts {

// The check outcome's message and whether it is an error; none for `none`.
std::optional<std::pair<QString, bool>> outcomeMessage(const CoachPatchFigures &figures);

} // namespace coach_patch_texts

class CoachPatchSectionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // [{"label", "value"}] of the status column, in order.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString versionNote READ versionNote NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString restartingText READ restartingText NOTIFY changed)
    Q_PROPERTY(QString checkLabel READ checkLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool beta READ beta NOTIFY changed)
    Q_PROPERTY(QString betaDescription READ betaDescription NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    static inline const QString kKillSwitchNote = QStringLiteral(
        "The kill switch is on: the server has disabled patches, so the coach runs its bundled code until it is "
        "cleared.");
    static inline const QString kNeverRanNote = QStringLiteral(
        "The coach hasn't run yet, so there is no patch state. Launch the coach once, then reopen this page.");

    explicit CoachPatchSectionController(QObject *parent = nullptr);
    explicit CoachPatchSectionController(CoachPatchSectionCollaborators collaborators, QObject *parent = nullptr);
    ~CoachPatchSectionController() override;

    QVariantList lines() const;
    QString versionNote() const;
    QString warning() const;
    QString errorText() const;
    QString restartingText() const;
    QString checkLabel() const;
    bool busy() const;
    bool beta() const;
    QString betaDescription() const;
    ResultLineController *resultLine() const { return m_resultLine; }

    // When the section is first built: the coach's patch state is read and
    // its outcomes are followed.
    Q_INVOKABLE void open();
    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void switchChannel(bool beta);
    Q_INVOKABLE void resetPatches();
    Q_INVOKABLE void close();

    QCoro::Task<> switchChannelTask(bool beta);
    QCoro::Task<> resetTask();

Q_SIGNALS:
    void changed();

private:
    CoachPatchFigures figures() const;
    void onServiceChanged();
    QCoro::Task<bool> confirm(QString title, QString body, SettingsConfirmOptions options);

    CoachPatchSectionCollaborators m_c;
    ResultLineController *m_resultLine = nullptr;
    bool m_open = false;
    bool m_closed = false;
};

} // namespace quorvalis
