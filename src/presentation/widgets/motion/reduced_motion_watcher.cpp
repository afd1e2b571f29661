/*
 * Reads the platform's animation setting on a pool thread and stores the answer in
 * MotionEnvironment back on the application's thread. start(), a watched window becoming active
 * and a native setting message all lead to refresh(), which numbers its read. apply() takes only
 * the answer that carries the latest number. The application object must exist before start(), or
 * the native filter is not installed.
 */
#include "presentation/widgets/motion/reduced_motion_watcher.h"

#include "native/reduced_motion.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QWindow>

namespace quorvalis {

ReducedMotionWatcher::ReducedMotionWatcher(MotionEnvironment &motion, Reader reader, QObject *parent)
    : QObject(parent), m_motion(motion), m_reader(std::move(reader))
{ }

ReducedMotionWatcher::~ReducedMotionWatcher()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

ReducedMotionWatcher::Reader ReducedMotionWatcher::platformReader()
{
    return [] { return native::readAnimationsDisabled(); };
}

void ReducedMotionWatcher::start()
{
    if (!m_filtering && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    refresh();
}

void ReducedMotionWatcher::watchWindow(QWindow *window)
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (!window)
        return;
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive())
            refresh();
    });
}

void ReducedMotionWatcher::refresh()
{
    // With reads 1 and 2 under way m_generation is 2, so answer 1 is dropped even if it arrives
    // last.
    const quint64 generation = ++m_generation;
    ++m_reads;
    // The worker gets its own copies of the reader and the number and merely passes the weak
    // pointer on, so it reads no member of the watcher from its thread.
    QPointer<ReducedMotionWatcher> self = this;
    Reader reader = m_reader;
    QThreadPool::globalInstance()->start([self, reader, generation] {
        const std::optional<bool> disabled = reader ? reader() : std::nullopt;
        // Back on the UI thread, through the application, which outlives
        // the watcher.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, disabled] {
                if (self)
                    self->apply(generation, disabled);
            },
            Qt::QueuedConnection);
    });
}

void ReducedMotionWatcher::apply(quint64 generation, std::optional<bool> disabled)
{
    if (generation != m_generation)
        return;
    // No answer counts as false, so an unreported setting also clears a reduction applied earlier.
    const bool reduced = disabled.value_or(false);
    m_motion.setReduced(reduced);
    Q_EMIT applied(reduced);
}

bool ReducedMotionWatcher::nativeEventFilter(const QByteArray &, void *message, qintptr *)
{
    if (native::isAnimationSettingMessage(message))
        refresh();
    // False lets the message continue to Qt's own handling.
    return false;
}

} // namespace quorvalis
