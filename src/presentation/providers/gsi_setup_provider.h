#pragma once

// The GSI set-up screen's state. The set-up itself (finding the game and
// writing its config) arrives with the live-coaching issue.

#include <QObject>

namespace quorvalis {

class GsiSetupProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(GsiSetupState state READ state NOTIFY changed)

public:
    enum class GsiSetupState { idle, success };
    Q_ENUM(GsiSetupState)

    using QObject::QObject;

    GsiSetupState state() const { return m_state; }

Q_SIGNALS:
    void changed();

private:
    GsiSetupState m_state = GsiSetupState::idle;
};

} // namespace quorvalis
