#pragma once

// The code-push updater's side of the application. The patch channel
// arrives with the update-delivery issue; until then the updater is
// unavailable: no booted patch, the stable track, and the idle state.

#include "core/utils/json.h"

#include <QObject>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class UpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(UpdateState state READ state NOTIFY stateChanged)

public:
    enum class UpdateState { idle, checking, downloading, ready, failed };
    Q_ENUM(UpdateState)

    static UpdateService &instance();

    QCoro::Task<> initialize();
    UpdateState state() const { return m_state; }

    // {"patch_number": the booted patch or null, "track": the code-push track}.
    QCoro::Task<Json> readPatchMetadata();

    // Whether the code-push updater is available, and the current patch.
    bool isCodePushAvailable() const { return false; }
    QCoro::Task<std::optional<int>> currentPatchNumber();

Q_SIGNALS:
    void stateChanged();

private:
    UpdateState m_state = UpdateState::idle;
};

} // namespace quorvalis
