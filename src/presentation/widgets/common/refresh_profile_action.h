#pragma once

#include "core/utils/clock.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace quorvalis {

// The state of the Refresh-profile button: its label, whether it can be
// pressed, what a screen reader hears and the line under it, ticking once a
// second while a cooldown runs (and not at all otherwise).
class RefreshProfileCooldown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime availableAt READ availableAt WRITE setAvailableAt NOTIFY inputsChanged)
    Q_PROPERTY(bool checking READ checking WRITE setChecking NOTIFY inputsChanged)
    Q_PROPERTY(bool failed READ failed WRITE setFailed NOTIFY inputsChanged)
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY inputsChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY stateChanged)
    Q_PROPERTY(QString note READ note NOTIFY stateChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY stateChanged)

public:
    explicit RefreshProfileCooldown(QObject *parent = nullptr);
    ~RefreshProfileCooldown() override;

    void setClock(Clock &clock);

    // "Refresh in " and the whole seconds left, rounded up, and "s".
    static QString countdownLabel(std::chrono::milliseconds remaining);

    QDateTime availableAt() const { return m_availableAt; }
    void setAvailableAt(const QDateTime &at);
    bool checking() const { return m_checking; }
    void setChecking(bool checking);
    bool failed() const { return m_failed; }
    void setFailed(bool failed);
    QString hint() const { return m_hint; }
    void setHint(const QString &hint);

    std::chrono::milliseconds remaining() const;
    QString label() const;
    bool enabled() const { return !m_checking && remaining().count() == 0; }
    QString accessibleName() const;
    QString note() const;
    bool ticking() const;

Q_SIGNALS:
    void inputsChanged();
    void stateChanged();

private:
    void reconsider();
    void tick();

    Clock *m_clock = &Clock::system();
    std::unique_ptr<ClockTimer> m_timer;
    QDateTime m_availableAt;
    bool m_checking = false;
    bool m_failed = false;
    QString m_hint;
};

} // namespace quorvalis
