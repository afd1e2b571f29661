#pragma once

#include "core/theme/text_style.h"

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QQueue>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

class Clock;
class ClockTimer;

// One floating notice with its action.
struct SnackBarEntry
{
    QString text;
    QString actionLabel;
    QColor actionColor;
    std::function<void()> onAction;
    // A passing notice leaves by itself after this time instead of staying.
    std::optional<std::chrono::milliseconds> leavesAfter;
};

// The application's snack-bar queue: one notice on screen at a time, the
// next when it leaves. A notice is persistent: when its display time runs
// out it stays until its action is used or the user dismisses it.
class SnackBarQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY currentChanged)
    Q_PROPERTY(QColor actionColor READ actionColor NOTIFY currentChanged)
    Q_PROPERTY(bool displayTimeElapsed READ displayTimeElapsed NOTIFY displayTimeElapsedChanged)
    Q_PROPERTY(int pending READ pending NOTIFY currentChanged)
    Q_PROPERTY(quorvalis::TextStyle textStyle READ textStyle CONSTANT)
    Q_PROPERTY(QColor fill READ fill CONSTANT)
    Q_PROPERTY(QColor barColor READ barColor CONSTANT)
    Q_PROPERTY(qreal barWidth READ barWidth CONSTANT)
    Q_PROPERTY(QColor iconColor READ iconColor CONSTANT)

public:
    static constexpr std::chrono::milliseconds kDisplayTime { 8000 };

    explicit SnackBarQueue(Clock &clock, QObject *parent = nullptr);
    ~SnackBarQueue() override;
    static SnackBarQueue &instance();
    static SnackBarQueue *create(QQmlEngine *, QJSEngine *);

    // The session-summary notice with its "View" action.
    static SnackBarEntry sessionSummaryReady(std::function<void()> onView);

    void show(SnackBarEntry entry);
    // Drops the notice on screen and every waiting one, then shows `entry`.
    void replaceAll(SnackBarEntry entry);
    // From QML: the session-summary notice; onView is a function or undefined.
    Q_INVOKABLE void showSessionSummary(const QJSValue &onView);
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void dismiss();

    bool showing() const { return m_current != nullptr; }
    QString text() const { return m_current ? m_current->text : QString(); }
    QString actionLabel() const { return m_current ? m_current->actionLabel : QString(); }
    QColor actionColor() const { return m_current ? m_current->actionColor : QColor(); }
    bool displayTimeElapsed() const { return m_elapsed; }
    int pending() const { return int(m_queue.size()); }
    static TextStyle textStyle();
    static QColor fill() { return QColor::fromRgba(0xFF0F1725); }
    static QColor barColor() { return QColor::fromRgba(0xFF3D8BFF); }
    static qreal barWidth() { return 2; }
    static QColor iconColor() { return QColor::fromRgba(0xFF8FA6C4); }

Q_SIGNALS:
    void currentChanged();
    void displayTimeElapsedChanged();

private:
    void next();

    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<SnackBarEntry> m_current;
    QQueue<SnackBarEntry> m_queue;
    bool m_elapsed = false;
    // Counts notices shown, so a late leave never takes the next one.
    quint64 m_shown = 0;
};

} // namespace quorvalis
