#pragma once

// The update views' side of the two application updaters and the restart
// loop guard. Start-up hands each model readers and actions over the real
// services (and calls refresh() whenever a service notifies), then installs
// them in UpdateViews, where the shell's views find them. Without an
// installation every view shows nothing.

#include "presentation/widgets/update/update_view_rules.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

class BinaryUpdateViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Start-up builds the update views' models.")
    Q_PROPERTY(int state READ state NOTIFY changed)
    // The installed version is below the offer's minimum and an installer is on offer.
    Q_PROPERTY(bool forcedOffer READ forcedOffer NOTIFY changed)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY changed)
    Q_PROPERTY(QString dialogStatus READ dialogStatus NOTIFY changed)
    Q_PROPERTY(bool dialogBar READ dialogBar NOTIFY changed)
    Q_PROPERTY(double dialogBarValue READ dialogBarValue NOTIFY changed)
    Q_PROPERTY(QString dialogButton READ dialogButton NOTIFY changed)
    Q_PROPERTY(bool dialogButtonEnabled READ dialogButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool chipShown READ chipShown NOTIFY changed)
    Q_PROPERTY(int chipIcon READ chipIcon NOTIFY changed)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY changed)
    Q_PROPERTY(QColor chipColor READ chipColor NOTIFY changed)
    Q_PROPERTY(QString chipTooltip READ chipTooltip NOTIFY changed)
    Q_PROPERTY(bool chipTappable READ chipTappable NOTIFY changed)
    Q_PROPERTY(double chipRing READ chipRing NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    enum Icon { NoIcon, SystemUpdate, CloudDownload, Ring, Verified, Clock, Restore, Error };
    Q_ENUM(Icon)

    struct Sources
    {
        std::function<update_views::BinarySnapshot()> read;
        std::function<void()> requestApply;
        std::function<void()> cancelPendingApply;
        std::function<void()> checkNow;
        std::function<void()> notifyBackendReady;
        // Names the system that shows the administrator prompt.
        QString platform = update_views::currentPlatformName();
    };

    explicit BinaryUpdateViewModel(Sources sources, QObject *parent = nullptr);

    const update_views::BinarySnapshot &snapshot() const { return m_snapshot; }
    const update_views::DialogRow &dialogRow() const { return m_dialog; }
    const update_views::ChipRow &chipRow() const { return m_chip; }

    int state() const { return static_cast<int>(m_snapshot.state); }
    bool forcedOffer() const { return m_snapshot.isForced && m_snapshot.holdsOffer(); }
    QString dialogMessage() const { return update_views::forcedDialogMessage(m_snapshot); }
    QString dialogStatus() const { return m_dialog.status; }
    bool dialogBar() const { return m_dialog.hasBar; }
    double dialogBarValue() const { return m_dialog.barValue; }
    QString dialogButton() const { return m_dialog.button; }
    bool dialogButtonEnabled() const { return m_dialog.action != update_views::ButtonAction::none; }
    bool chipShown() const { return m_chip.shown; }
    int chipIcon() const { return static_cast<int>(m_chip.icon); }
    QString chipLabel() const { return m_chip.label; }
    QColor chipColor() const { return QColor::fromRgba(m_chip.color); }
    QString chipTooltip() const { return m_chip.tooltip; }
    bool chipTappable() const { return m_chip.tap != update_views::ChipTap::none; }
    double chipRing() const { return m_chip.ringValue; }
    bool ready() const { return update_views::binaryReady(m_snapshot); }

    // The forced dialog's button and the chip's tap, as their rows say.
    Q_INVOKABLE void dialogAction();
    Q_INVOKABLE void chipTap();
    Q_INVOKABLE void requestApply();
    void notifyBackendReady();

public Q_SLOTS:
    // Re-reads the updater; notifies only on a change.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    static void run(const std::function<void()> &action);

    Sources m_sources;
    update_views::BinarySnapshot m_snapshot;
    update_views::DialogRow m_dialog;
    update_views::ChipRow m_chip;
};

class CodePushViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Start-up builds the update views' models.")
    Q_PROPERTY(int state READ state NOTIFY changed)

public:
    struct Sources
    {
        std::function<update_views::CodePushSnapshot()> read;
        std::function<void()> dismiss;
        std::function<void()> applyAndRestart;
    };

    explicit CodePushViewModel(Sources sources, QObject *parent = nullptr);

    const update_views::CodePushSnapshot &snapshot() const { return m_snapshot; }
    int state() const { return static_cast<int>(m_snapshot.state); }
    void dismiss();
    void applyAndRestart();

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void changed();

private:
    Sources m_sources;
    update_views::CodePushSnapshot m_snapshot;
};

// What the popover shows, chosen again on every change of either updater.
class UpdatePopoverContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        quorvalis::BinaryUpdateViewModel *binaryService READ binaryService WRITE setBinaryService NOTIFY inputsChanged)
    Q_PROPERTY(quorvalis::CodePushViewModel *updates READ updates WRITE setUpdates NOTIFY inputsChanged)
    Q_PROPERTY(int card READ card NOTIFY changed)
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(QString downloadLine READ downloadLine NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool listening READ listening WRITE setListening NOTIFY inputsChanged)

public:
    enum Card { StatusCard, DownloadCard, ReadyBinaryCard, ReadyPatchCard };
    Q_ENUM(Card)

    explicit UpdatePopoverContent(QObject *parent = nullptr);

    BinaryUpdateViewModel *binaryService() const { return m_binary; }
    void setBinaryService(BinaryUpdateViewModel *model);
    CodePushViewModel *updates() const { return m_updates; }
    void setUpdates(CodePushViewModel *model);
    // Off: the content keeps what it showed (a closing card does not change
    // under the pointer).
    bool listening() const { return m_listening; }
    void setListening(bool listening);

    const update_views::PopoverContent &content() const { return m_content; }
    int card() const { return static_cast<int>(m_content.card); }
    QString eyebrow() const { return m_content.eyebrow; }
    QString message() const { return m_content.message; }
    int percent() const { return m_content.percent; }
    QString downloadLine() const { return m_content.downloadLine(); }
    QString title() const { return m_content.title; }
    QString versionLine() const { return m_content.versionLine(); }
    QString note() const { return m_content.note; }

    // "Restart now" on the card shown: the full release asks for its
    // install, a code patch restarts into it.
    Q_INVOKABLE void restartNow();
    // Whether "Later" on the card shown dismisses the patch once closed.
    Q_INVOKABLE bool laterDismisses() const { return m_content.card == update_views::Card::readyPatch; }
    Q_INVOKABLE void dismissPatch();

Q_SIGNALS:
    void changed();
    void inputsChanged();

private:
    void reconnect();
    void rebuild();

    QPointer<BinaryUpdateViewModel> m_binary;
    QPointer<CodePushViewModel> m_updates;
    bool m_listening = true;
    QMetaObject::Connection m_binaryConnection;
    QMetaObject::Connection m_updatesConnection;
    update_views::PopoverContent m_content;
};

class LoopGuardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Start-up builds the update views' models.")

public:
    struct Sources
    {
        std::function<bool()> hasPendingLoopWarning;
        std::function<void()> clearLoopWarning;
        std::function<void()> openSettings;
    };

    explicit LoopGuardModel(Sources sources, QObject *parent = nullptr);

    Q_INVOKABLE bool hasPendingLoopWarning() const;
    Q_INVOKABLE void clearLoopWarning();
    Q_INVOKABLE void openSettings();

private:
    Sources m_sources;
};

// Tells the full updater once that the coach is ready, and decides when the
// forced-update dialog goes up: once, while the updater holds a forced
// offer, as soon as the dialog host exists.
class BinaryUpdateHostController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::BinaryUpdateViewModel *service READ service WRITE setService NOTIFY serviceChanged)
    // An object with a notifying boolean property "isBackendReady" (the
    // goal-setting provider); none until one is known.
    Q_PROPERTY(QObject *goalSetting READ goalSetting WRITE setGoalSetting NOTIFY goalSettingChanged)
    Q_PROPERTY(bool dialogHostReady READ dialogHostReady WRITE setDialogHostReady NOTIFY dialogHostReadyChanged)
    Q_PROPERTY(bool dialogShowing READ dialogShowing NOTIFY dialogShowingChanged)

public:
    explicit BinaryUpdateHostController(QObject *parent = nullptr);

    BinaryUpdateViewModel *service() const { return m_service; }
    void setService(BinaryUpdateViewModel *service);
    QObject *goalSetting() const { return m_goalSetting; }
    void setGoalSetting(QObject *provider);
    bool dialogHostReady() const { return m_dialogHostReady; }
    void setDialogHostReady(bool ready);
    bool dialogShowing() const { return m_dialogShowing; }
    bool backendReadyNotified() const { return m_backendReadyNotified; }

    // The dialog's result ended.
    Q_INVOKABLE void dialogClosed();
    Q_INVOKABLE void forcedCheck();

Q_SIGNALS:
    void serviceChanged();
    void goalSettingChanged();
    void dialogHostReadyChanged();
    void dialogShowingChanged();
    // Show the forced dialog now.
    void showDialog();

private Q_SLOTS:
    void backendReadyCheck();

private:
    QPointer<BinaryUpdateViewModel> m_service;
    QPointer<QObject> m_goalSetting;
    QMetaObject::Connection m_serviceConnection;
    QMetaObject::Connection m_goalConnection;
    bool m_dialogHostReady = false;
    bool m_dialogShowing = false;
    bool m_backendReadyNotified = false;
};

// The update views' own colours: the chip's amber, light blue and red, and
// the forced dialog's amber icon and the loop banner.
class UpdateViewTokens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor lightBlue READ lightBlue CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)

public:
    using QObject::QObject;
    static QColor amber() { return QColor::fromRgba(update_views::kAmber); }
    static QColor lightBlue() { return QColor::fromRgba(update_views::kLightBlue); }
    static QColor red() { return QColor::fromRgba(update_views::kRed); }
};

// Where the shell's update views find the models start-up installed.
class UpdateViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quorvalis::BinaryUpdateViewModel *binary READ binary NOTIFY installed)
    Q_PROPERTY(quorvalis::CodePushViewModel *codePush READ codePush NOTIFY installed)
    Q_PROPERTY(quorvalis::LoopGuardModel *loopGuard READ loopGuard NOTIFY installed)
    Q_PROPERTY(QObject *goalSetting READ goalSetting NOTIFY installed)
    // The title bar's update icon: a full release or a code patch is ready.
    Q_PROPERTY(bool updateIconShown READ updateIconShown NOTIFY updateIconShownChanged)

public:
    struct Installation
    {
        BinaryUpdateViewModel *binary = nullptr;
        CodePushViewModel *codePush = nullptr;
        LoopGuardModel *loopGuard = nullptr;
        QObject *goalSetting = nullptr;
    };

    // No default argument: Qt 6.4 would construct a second instance for QML
    // instead of calling create().
    explicit UpdateViews(QObject *parent);
    static UpdateViews &instance();
    static UpdateViews *create(QQmlEngine *, QJSEngine *);

    // Replaces what the views read; an empty installation removes it.
    void install(const Installation &installation);

    BinaryUpdateViewModel *binary() const { return m_binary; }
    CodePushViewModel *codePush() const { return m_codePush; }
    LoopGuardModel *loopGuard() const { return m_loopGuard; }
    QObject *goalSetting() const { return m_goalSetting; }
    bool updateIconShown() const { return m_updateIconShown; }

Q_SIGNALS:
    void installed();
    void updateIconShownChanged();

private:
    void recompute();

    QPointer<BinaryUpdateViewModel> m_binary;
    QPointer<CodePushViewModel> m_codePush;
    QPointer<LoopGuardModel> m_loopGuard;
    QPointer<QObject> m_goalSetting;
    QList<QMetaObject::Connection> m_connections;
    bool m_updateIconShown = false;
};

} // namespace quorvalis
