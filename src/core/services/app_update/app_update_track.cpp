/*
 * Keeps the choice of update track in the update settings box and tells listeners when it changes.
 * Reads go through openBox() and trackIn(), which turn a closed store, a storage error or unusable
 * text into "stable"; write() goes to the service directly, so its errors are not swallowed.
 */
#include "core/services/app_update/app_update_track.h"

#include "core/services/storage/box.h"
#include "core/services/storage/storage_service.h"

namespace quorvalis {

namespace {

const QString kTrackKey = QStringLiteral("track");
const QString kStable = QStringLiteral("stable");
const QString kStaging = QStringLiteral("staging");

// Null stands both for a store that is not initialized and for an error on the way to the box, so
// callers have one case to handle.
Box *openBox(StorageService *storage)
{
    try {
        StorageService &service = storage ? *storage : StorageService::instance();
        if (!service.isInitialized())
            return nullptr;
        return &service.updateSettingsBox();
    } catch (...) {
        return nullptr;
    }
}

QString trackIn(Box *box)
{
    if (!box)
        return kStable;
    try {
        const std::optional<QString> text = box->get(kTrackKey).asText();
        return text && !text->isEmpty() ? *text : kStable;
    } catch (...) {
        return kStable;
    }
}

} // namespace

AppUpdateTrackListenable::AppUpdateTrackListenable(Box *box, QObject *parent) : QObject(parent), m_box(box)
{
    if (box)
        box->watch({ kTrackKey }, this, [this](const BoxEvent &) { Q_EMIT changed(); });
}

QString AppUpdateTrackListenable::value() const
{
    return trackIn(m_box);
}

QString AppUpdateTrack::read(StorageService *storage)
{
    return trackIn(openBox(storage));
}

QCoro::Task<> AppUpdateTrack::write(bool beta, StorageService *storage)
{
    StorageService &service = storage ? *storage : StorageService::instance();
    service.updateSettingsBox().put(kTrackKey, beta ? kStaging : kStable);
    co_return;
}

bool AppUpdateTrack::isBetaTrack(const QString &track)
{
    // Case and outer spaces are ignored: " Staging" is the beta track, while an unknown text such
    // as "beta" counts as stable.
    return track.trimmed().toLower() == kStaging;
}

AppUpdateTrackListenable *AppUpdateTrack::listenable(StorageService *storage)
{
    static AppUpdateTrackListenable fixed(nullptr);
    static QPointer<AppUpdateTrackListenable> current;
    Box *box = openBox(storage);
    if (!box)
        return &fixed;
    // The QPointer turns null when the box deletes its child, so this covers both a destroyed box
    // and a different one.
    if (!current || current->box() != box) {
        // Owned by the box: a reopened box comes with a new one.
        current = new AppUpdateTrackListenable(box, box);
    }
    return current;
}

QString AppUpdateTrack::displayVersion(const QString &version, bool beta)
{
    return beta ? version + QStringLiteral(" Beta") : version;
}

} // namespace quorvalis
