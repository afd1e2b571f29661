#pragma once

// The set-up screen's state: the chain of dialogs that only their buttons
// close, driving the set-up provider, and the busy line under the header.
// One per screen; work that finishes after the screen closed opens nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

namespace quorvalis {

class FolderPicker;
class GsiSetupProvider;
class Router;

class GsiSetupFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Dialog dialog READ dialog NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
    Q_PROPERTY(bool showsCallout READ showsCallout NOTIFY changed)
    Q_PROPERTY(QString dialogIcon READ dialogIcon NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY changed)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QString secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QString loaderLabel READ loaderLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString headerEyebrow READ headerEyebrow CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(QString calloutEyebrow READ calloutEyebrow CONSTANT)
    Q_PROPERTY(QString calloutText READ calloutText CONSTANT)
    Q_PROPERTY(QString pickerTitle READ pickerTitle CONSTANT)
    Q_PROPERTY(QObject *folderPicker READ folderPickerObject WRITE setFolderPickerObject NOTIFY folderPickerChanged)

public:
    enum class Dialog {
        none,
        permission,
        // Detection found no installation.
        notFound,
        // Writing the file or recording the set-up failed.
        setupIncomplete,
        invalidPath,
        success,
    };
    Q_ENUM(Dialog)

    struct Collaborators
    {
        QPointer<GsiSetupProvider> provider;
        QPointer<Router> router;
    };

    // Over the collaborators start-up installed.
    explicit GsiSetupFlow(QObject *parent = nullptr);
    explicit GsiSetupFlow(Collaborators collaborators, QObject *parent = nullptr);
    ~GsiSetupFlow() override;

    // What flows made by the screen use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);

    Dialog dialog() const { return m_dialog; }
    bool dialogOpen() const { return m_dialog != Dialog::none; }
    // The success dialog carries the note on the game's own setting.
    bool showsCallout() const { return m_dialog == Dialog::success; }
    QString dialogIcon() const;
    QString dialogTitle() const;
    QString dialogMessage() const;
    QString primaryText() const;
    QString secondaryText() const;
    QString loaderLabel() const;
    bool busy() const { return !loaderLabel().isEmpty(); }

    static QString headerTitle();
    static QString headerEyebrow();
    static QString headerSubtitle();
    static QString calloutEyebrow();
    static QString calloutText();
    static QString pickerTitle();

    // A picker that is also a QObject (the view's dialog) is watched, so a
    // picker that goes away is not called.
    void setFolderPicker(FolderPicker *picker);
    QObject *folderPickerObject() const { return m_pickerObject; }
    void setFolderPickerObject(QObject *picker);

    // After the first frame; once.
    Q_INVOKABLE void start();
    // The dialog's buttons: the one primary action, and "Try again" on the
    // failure dialogs.
    Q_INVOKABLE void primaryPressed();
    Q_INVOKABLE void secondaryPressed();

Q_SIGNALS:
    void changed();
    void folderPickerChanged();

private:
    QCoro::Task<> performSetup();
    QCoro::Task<> browseForDotaFolder();
    QCoro::Task<> confirmAndLeave();
    // The dialog for the provider's error state after a run; `wrote` is
    // whether the run got as far as writing the file.
    void showFailure(bool wrote);
    void show(Dialog dialog);
    void onProviderChanged();

    Collaborators m_c;
    FolderPicker *m_picker = nullptr;
    QPointer<QObject> m_pickerObject;
    Dialog m_dialog = Dialog::none;
    // The failure dialog a cancelled pick goes back to, with its message.
    Dialog m_lastFailure = Dialog::notFound;
    QString m_failureMessage;
    bool m_started = false;
    bool m_sawWriting = false;
};

} // namespace quorvalis
