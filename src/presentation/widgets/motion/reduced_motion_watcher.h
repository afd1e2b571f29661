#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWindow;

namespace quorvalis {

class MotionEnvironment;

// Feeds the desktop's disable-animations setting into the motion
// environment: read at start, again whenever the window regains focus, and
// on the platform's setting-change message. The read runs on a worker (on
// Linux it is a short command), and a late answer of an older read is
// dropped.
class ReducedMotionWatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // True: disable animations; none: not reported (animations stay on).
    using Reader = std::function<std::optional<bool>()>;

    ReducedMotionWatcher(MotionEnvironment &motion, Reader reader, QObject *parent = nullptr);
    ~ReducedMotionWatcher() override;

    static Reader platformReader();

    void start();
    void watchWindow(QWindow *window);
    void refresh();

    int readCount() const { return m_reads; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void applied(bool reduced);

private:
    void apply(quint64 generation, std::optional<bool> disabled);

    MotionEnvironment &m_motion;
    Reader m_reader;
    QPointer<QWindow> m_window;
    quint64 m_generation = 0;
    int m_reads = 0;
    bool m_filtering = false;
};

} // namespace quorvalis
