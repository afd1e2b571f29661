#pragma once

// The stored choice between the stable track and the beta track ("staging"),
// under "track" in the "update_settings" box. It selects the manifest, the
// channel in analytics, the code-push track and the settings page's row.

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

namespace quorvalis {

class Box;
class StorageService;

// Notifies whenever the stored track changes.
class AppUpdateTrackListenable : public QObject
{
    Q_OBJECT

public:
    // Bound to `box`, or fixed (never changing "stable") when it is null.
    explicit AppUpdateTrackListenable(Box *box, QObject *parent = nullptr);
    QString value() const;
    Box *box() const { return m_box; }

Q_SIGNALS:
    void changed();

private:
    QPointer<Box> m_box;
};

class AppUpdateTrack
{
public:
    AppUpdateTrack() = delete;

    // The stored text as stored; "stable" when missing, not text, empty, or
    // the store is not open. `storage` defaults to the process's service.
    static QString read(StorageService *storage = nullptr);
    // Storage errors reach the caller.
    static QCoro::Task<> write(bool beta, StorageService *storage = nullptr);
    static bool isBeta(StorageService *storage = nullptr) { return isBetaTrack(read(storage)); }
    static bool isBetaTrack(const QString &track);
    // The same object while the box stays the same open box.
    static AppUpdateTrackListenable *listenable(StorageService *storage = nullptr);
    // "<version> Beta" on the beta track.
    static QString displayVersion(const QString &version, bool beta);
};

} // namespace quorvalis
