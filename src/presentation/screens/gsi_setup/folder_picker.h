#pragma once

// The system's folder picker behind a seam: the set-up screen asks for a
// folder and is told which one the player picked, or that they cancelled.
// The production picker is a dialog the view owns; tests script the seam.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class FolderPicker
{
public:
    virtual ~FolderPicker() = default;
    // The picked folder as a local path; none when the player cancelled.
    // The picker opens at `startFolder`.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) = 0;
};

// Where the picker opens: the first of the Steam libraries that is a folder
// (the game is in one of them), else the home folder; never the working
// directory, which means nothing to the player.
QString folderPickerStartFolder(const QStringList &steamLibraries, const QString &home);

// The picker a view drives: a request to open its dialog, then the dialog's
// answer. One pick at a time; a second request while one waits is cancelled
// at once.
class DialogFolderPicker : public QObject, public FolderPicker
{
    Q_OBJECT
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)

public:
    explicit DialogFolderPicker(QObject *parent = nullptr);
    ~DialogFolderPicker() override;

    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) override;
    bool waiting() const { return m_waiting; }

    // Where the platform has no folder picker of its own the dialog is drawn
    // in the window with the stock controls: give that one the dark theme's
    // palette. Does nothing to a native dialog.
    Q_INVOKABLE void followTheme(QObject *dialog) const;

    // The dialog's answers; ignored while no pick waits. A folder that is
    // not a local one counts as a cancel.
    Q_INVOKABLE void accept(const QUrl &folder);
    Q_INVOKABLE void reject();

Q_SIGNALS:
    void openRequested(const QString &title, const QUrl &startFolder);
    void waitingChanged();
    void answered(const QString &path, bool picked);

private:
    void setWaiting(bool waiting);

    bool m_waiting = false;
};

} // namespace quorvalis
