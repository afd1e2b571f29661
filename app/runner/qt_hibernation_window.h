#pragma once

// The application's QQuickWindow as window hibernation drives it.

#include "core/services/hibernation/hibernation_window.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <limits>

namespace quorvalis {

class QtHibernationWindow final : public QObject, public HibernationWindow
{
    Q_OBJECT

public:
    explicit QtHibernationWindow(QQuickWindow *window, QObject *parent = nullptr);

    void minimize() override;
    void restore() override;
    void show() override;
    bool isMinimized() const override;
    void setAlwaysOnTop(bool on) override;
    bool readyToProduceFrames() const override;
    QCoro::Task<> pumpFrame() override;
    std::optional<QSizeF> physicalSize() const override;
    // Qt Quick has no byte limit on its resource caches: lowering the limit
    // releases what the scene graph holds cached, and raising it again lets
    // the caches refill as they draw.
    void setRendererCacheBytes(qint64 bytes) override;

Q_SIGNALS:
    // The end of a frame, on the GUI thread.
    void frameEnded();

private:
    QPointer<QQuickWindow> m_window;
    bool m_firstFrameSwapped = false;
    qint64 m_cacheBytes = std::numeric_limits<qint64>::max();
};

} // namespace quorvalis
