/*
 * Drives the set-up conversation as a small state machine: one dialog value picks the icon, texts
 * and buttons, and a button press closes that dialog and launches a detached coroutine that works
 * through the provider and opens the next one. The text getters compute from the dialog, the
 * provider's state and the stored failure message, so a single changed signal refreshes them
 * together. The flow may be destroyed while a coroutine waits, so each wait is followed by a check
 * that it still exists. start() has to come first, because until it shows the permission dialog
 * the buttons do nothing.
 */
#include "presentation/screens/gsi_setup/gsi_setup_flow.h"

#include "core/navigation/router.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/screens/gsi_setup/folder_picker.h"

#include <QDir>

#include <optional>

// Awaited tasks are held in locals first: GCC 12 mishandles class
// temporaries inside a co_await expression.

namespace quorvalis {

namespace {

using State = GsiSetupProvider::GsiSetupState;

// A function-local static is built on first use, so no start-up order between source files
// matters. Flows copy it when they are made, and a later install does not reach flows that already
// exist.
GsiSetupFlow::Collaborators &installed()
{
    static GsiSetupFlow::Collaborators collaborators;
    return collaborators;
}

const QString kProfile = QStringLiteral("/performance-profile");

} // namespace

GsiSetupFlow::GsiSetupFlow(QObject *parent) : GsiSetupFlow(installed(), parent)
{ }

GsiSetupFlow::GsiSetupFlow(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // Without a provider the flow stays idle: start() returns at once and no dialog opens.
    if (m_c.provider)
        connect(m_c.provider.data(), &GsiSetupProvider::changed, this, &GsiSetupFlow::onProviderChanged);
}

GsiSetupFlow::~GsiSetupFlow() = default;

void GsiSetupFlow::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void GsiSetupFlow::setFolderPicker(FolderPicker *picker)
{
    m_picker = picker;
    // Clearing the watched object tells browseForDotaFolder() that this picker has no lifetime to
    // follow, so the caller must keep it alive while a pick may run.
    m_pickerObject = nullptr;
}

void GsiSetupFlow::setFolderPickerObject(QObject *picker)
{
    // Both pointers are compared. When a watched picker is destroyed the QPointer turns null by
    // itself but m_picker does not, so assigning null afterwards must still get through to clear
    // it.
    if (m_pickerObject == picker && m_picker == dynamic_cast<FolderPicker *>(picker))
        return;
    m_pickerObject = picker;
    // An object that is not a FolderPicker gives null here, and browsing then ends like a
    // cancelled pick.
    m_picker = dynamic_cast<FolderPicker *>(picker);
    Q_EMIT folderPickerChanged();
}

QString GsiSetupFlow::headerTitle()
{
    return QStringLiteral("Connect Quorvalis to Dota 2");
}

QString GsiSetupFlow::headerEyebrow()
{
    return QStringLiteral("Game state integration");
}

QString GsiSetupFlow::headerSubtitle()
{
    return QStringLiteral("Quorvalis reads live game data from Dota 2 to coach you during a match.");
}

QString GsiSetupFlow::calloutEyebrow()
{
    return QStringLiteral("One more step");
}

QString GsiSetupFlow::calloutText()
{
    return QStringLiteral("Live coaching needs match data sharing turned on in Dota 2:\n\n"
                          "1. Launch Dota 2.\n"
                          "2. Open Settings, then Social, then Options.\n"
                          "3. Tick Expose Public Match Data.\n\n"
                          "Live coaching does not work until this is on.");
}

QString GsiSetupFlow::pickerTitle()
{
    return QStringLiteral("Select your Dota 2 folder");
}

QString GsiSetupFlow::dialogIcon() const
{
    switch (m_dialog) {
    case Dialog::permission:
        return QStringLiteral("folder-open");
    case Dialog::notFound:
    case Dialog::setupIncomplete:
        return QStringLiteral("error-outline-rounded");
    case Dialog::invalidPath:
        return QStringLiteral("folder-off");
    case Dialog::success:
        return QStringLiteral("check-circle");
    case Dialog::none:
        break;
    }
    return {};
}

QString GsiSetupFlow::dialogTitle() const
{
    switch (m_dialog) {
    case Dialog::permission:
        return QStringLiteral("Allow file access");
    case Dialog::notFound:
        return QStringLiteral("Dota 2 not found");
    case Dialog::setupIncomplete:
        return QStringLiteral("Setup did not finish");
    case Dialog::invalidPath:
        return QStringLiteral("Not a Dota 2 folder");
    case Dialog::success:
        return QStringLiteral("Dota 2 is connected");
    case Dialog::none:
        break;
    }
    return {};
}

QString GsiSetupFlow::dialogMessage() const
{
    switch (m_dialog) {
    case Dialog::permission:
        return QStringLiteral("Quorvalis adds one configuration file to your Dota 2 folder so it can read live game "
                              "data. Live coaching depends on it.");
    case Dialog::notFound:
        return QStringLiteral("Quorvalis could not find your Dota 2 folder. Select it yourself, or check that Dota 2 "
                              "is installed through Steam.");
    case Dialog::setupIncomplete:
        // The one message that is not fixed; showFailure() stores it before this dialog opens.
        return m_failureMessage;
    case Dialog::invalidPath:
        return QStringLiteral("That folder is not a Dota 2 installation. Select the \"dota 2 beta\" folder.");
    case Dialog::success:
        return QStringLiteral("The configuration file is in place.");
    case Dialog::none:
        break;
    }
    return {};
}

QString GsiSetupFlow::primaryText() const
{
    switch (m_dialog) {
    case Dialog::permission:
        return QStringLiteral("Allow");
    case Dialog::notFound:
    case Dialog::setupIncomplete:
        return QStringLiteral("Select folder");
    case Dialog::invalidPath:
        return QStringLiteral("Select again");
    case Dialog::success:
        return QStringLiteral("I understand");
    case Dialog::none:
        break;
    }
    return {};
}

QString GsiSetupFlow::secondaryText() const
{
    // Has to name the same two dialogs as the guard in secondaryPressed(); an empty text stands
    // for no second action.
    return m_dialog == Dialog::notFound || m_dialog == Dialog::setupIncomplete ? QStringLiteral("Try again")
                                                                               : QString();
}

// The label is also the busy flag, since busy() only tests it for being empty. A working state
// added to the provider needs a label here, or the screen counts as idle during it.
QString GsiSetupFlow::loaderLabel() const
{
    if (!m_c.provider)
        return {};
    switch (m_c.provider->state()) {
    case State::searching:
        return QStringLiteral("Looking for Dota 2");
    case State::creatingConfig:
        return QStringLiteral("Writing the configuration file");
    case State::verifying:
        return QStringLiteral("Checking the setup");
    default:
        return {};
    }
}

void GsiSetupFlow::onProviderChanged()
{
    // Writing is a passing state: when the run has ended the provider reports only success or
    // error. Noting it here lets performSetup() tell afterwards how far a failed run got.
    if (m_c.provider && m_c.provider->state() == State::creatingConfig)
        m_sawWriting = true;
    Q_EMIT changed();
}

void GsiSetupFlow::show(Dialog dialog)
{
    // A repeated value emits nothing. The buttons go through none first, so a second failure of
    // the same kind still counts as a change and its new message is shown.
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    Q_EMIT changed();
}

void GsiSetupFlow::showFailure(bool wrote)
{
    // A run that never reached the file found no installation; past that
    // point the player is told what went wrong, in the provider's words.
    m_lastFailure = wrote ? Dialog::setupIncomplete : Dialog::notFound;
    // Set before show(), whose signal makes the view read dialogMessage() again.
    m_failureMessage = wrote && m_c.provider ? m_c.provider->errorMessageText() : QString();
    show(m_lastFailure);
}

void GsiSetupFlow::start()
{
    if (m_started || !m_c.provider)
        return;
    // Set before calling out, so a repeated start() returns above.
    m_started = true;
    m_c.provider->startSetup();
    show(Dialog::permission);
}

void GsiSetupFlow::primaryPressed()
{
    // Each button closes its dialog before its step runs, so a second press
    // finds no dialog and one run at a time is in progress.
    const Dialog pressed = m_dialog;
    if (pressed == Dialog::none)
        return;
    // This clears m_dialog, which is why the switch works on the copy.
    show(Dialog::none);
    switch (pressed) {
    case Dialog::permission:
        runDetached(performSetup(), QStringLiteral("GSI setup"));
        break;
    case Dialog::notFound:
    case Dialog::setupIncomplete:
    // Cancelling the new pick goes back to the last failure, not to this dialog: notFound, a wrong
    // folder, invalidPath, "Select again", cancel, and notFound shows again.
    case Dialog::invalidPath:
        runDetached(browseForDotaFolder(), QStringLiteral("GSI folder pick"));
        break;
    case Dialog::success:
        runDetached(confirmAndLeave(), QStringLiteral("GSI setup confirmation"));
        break;
    case Dialog::none:
        break;
    }
}

void GsiSetupFlow::secondaryPressed()
{
    // The other dialogs have no second action; without this guard a stray call would close them
    // with nothing to follow.
    if (m_dialog != Dialog::notFound && m_dialog != Dialog::setupIncomplete)
        return;
    show(Dialog::none);
    runDetached(performSetup(), QStringLiteral("GSI setup"));
}

QCoro::Task<> GsiSetupFlow::performSetup()
{
    QPointer<GsiSetupFlow> self(this);
    QPointer<GsiSetupProvider> provider = m_c.provider;
    if (!provider)
        co_return;
    // Cleared for each run, so an earlier write cannot colour this result. Searching then error
    // gives notFound; searching, creatingConfig, then error gives setupIncomplete.
    m_sawWriting = false;
    QCoro::Task<> run = provider->onPermissionGranted();
    co_await run;
    if (!self || !provider)
        co_return;
    if (provider->state() == State::error)
        showFailure(m_sawWriting);
    else if (provider->state() == State::success)
        show(Dialog::success);
}

QCoro::Task<> GsiSetupFlow::browseForDotaFolder()
{
    QPointer<GsiSetupFlow> self(this);
    QPointer<GsiSetupProvider> provider = m_c.provider;
    // Taken before the waits: a null object later means destroyed if it was set now, and means
    // nothing for a plain picker.
    const bool watched = !m_pickerObject.isNull();
    std::optional<QString> folder;
    if (m_picker) {
        QStringList libraries;
        if (provider) {
            QCoro::Task<QStringList> find = provider->steamLibraries();
            libraries = co_await find;
        }
        // The picker may have been removed or replaced during the library search, so it is checked
        // and read again here.
        if (!self || !m_picker || (watched && !m_pickerObject))
            co_return;
        QCoro::Task<std::optional<QString>> pick
            = m_picker->pickFolder(pickerTitle(), folderPickerStartFolder(libraries, QDir::homePath()));
        folder = co_await pick;
    }
    if (!self || !provider || (watched && !m_pickerObject))
        co_return;
    // No picker and a cancelled pick both end here, and the player returns to the failure dialog
    // they came from.
    if (!folder) {
        show(m_lastFailure);
        co_return;
    }
    QCoro::Task<bool> check = provider->validateManualPath(*folder);
    const bool valid = co_await check;
    if (!self || !provider)
        co_return;
    if (!valid) {
        show(Dialog::invalidPath);
        co_return;
    }
    QCoro::Task<> setup = provider->setupWithManualPath(*folder);
    co_await setup;
    if (!self || !provider)
        co_return;
    if (provider->state() == State::success)
        show(Dialog::success);
    else if (provider->state() == State::error)
        showFailure(true);
}

QCoro::Task<> GsiSetupFlow::confirmAndLeave()
{
    QPointer<GsiSetupFlow> self(this);
    QPointer<GsiSetupProvider> provider = m_c.provider;
    if (!provider)
        co_return;
    QCoro::Task<bool> confirm = provider->confirmSuccess();
    const bool saved = co_await confirm;
    // The provider needs no check here, as showFailure() copes with a missing one by leaving the
    // message empty.
    if (!self)
        co_return;
    // The screen is left only once the confirmation is saved; otherwise the failure dialog offers
    // another try.
    if (!saved) {
        showFailure(true);
        co_return;
    }
    if (m_c.router)
        m_c.router->go(kProfile);
}

} // namespace quorvalis
