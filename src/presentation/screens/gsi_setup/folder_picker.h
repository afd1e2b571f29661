#pragma once

// The system's folder picker behind a seam: the set-up screen asks for a
// folder and is told which one the player picked, or that they cancelled.
// The production picker is a dialog the view owns; tests script the seam.

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class FolderPicker
{
public:
    virtual ~FolderPicker() = default;
    // The picked folder as a local path; none when the player cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString title) = 0;
};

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

    QCoro::Task<std::optional<QString>> pickFolder(QString title) override;
    bool waiting() const { return m_waiting; }

    // The dialog's answers; ignored while no pick waits. A folder that is
    // not a local one counts as a cancel.
    Q_INVOKABLE void accept(const QUrl &folder);
    Q_INVOKABLE void reject();

Q_SIGNALS:
    void openRequested(const QString &title);
    void waitingChanged();
    void answered(const QString &path, bool picked);

private:
    void setWaiting(bool waiting);

    bool m_waiting = false;
};

} // namespace quorvalis
