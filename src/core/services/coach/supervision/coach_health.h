#pragma once

// What the coach health chip and the title-bar coach icon show: the chip's
// state for a lifecycle, and the progress of the coach's voice warm-up as
// the watcher-status reply reports it.

#include "core/services/coach/supervision/coach_lifecycle.h"
#include "core/utils/json.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvalis {

struct VoiceWarmupProgress
{
    QString state;
    qint64 done = 0;
    qint64 total = 0;

    // Only an object whose "state" is text and whose "done" and "total" are
    // whole numbers, neither negative; done is capped at total.
    static std::optional<VoiceWarmupProgress> fromJson(const Json &value);

    bool isActive() const;
    QString label() const;
    QString tooltip() const;
    QString toString() const;

    friend bool operator==(const VoiceWarmupProgress &, const VoiceWarmupProgress &) = default;
};

QString coachReconnectingLabel(std::optional<CoachRecoveryCause> cause);

enum class CoachHealthChip { none, reconnecting, unavailable };

struct CoachHealthView
{
    CoachHealthChip chip = CoachHealthChip::none;
    QString label;
    QString tooltip;
    bool retryOffered = false;
};

CoachHealthView coachHealthView(
    CoachLifecycle lifecycle, std::optional<CoachRecoveryCause> cause, bool canRetry, bool showReconnecting);

// The chip's state, rebuilt whenever the lifecycle changes. The view lays
// it out; Retry goes back through `retry`.
class CoachHealthIndicatorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString chip READ chipName NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(bool retryOffered READ retryOffered NOTIFY changed)

public:
    CoachHealthIndicatorModel(CoachLifecycleNotifier &notifier, std::function<bool()> canRetry,
        std::function<void()> retry, bool showReconnecting, QObject *parent = nullptr);

    const CoachHealthView &view() const { return m_view; }
    // "none", "reconnecting" or "unavailable".
    QString chipName() const;
    QString label() const { return m_view.label; }
    QString tooltip() const { return m_view.tooltip; }
    bool retryOffered() const { return m_view.retryOffered; }

    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    CoachLifecycleNotifier &m_notifier;
    std::function<bool()> m_canRetry;
    std::function<void()> m_retry;
    bool m_showReconnecting;
    CoachHealthView m_view;
};

} // namespace quorvalis
