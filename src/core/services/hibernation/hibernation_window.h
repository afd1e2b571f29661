#pragma once

// The application window as hibernation drives it: the window manager's
// minimise, restore, show and always-on-top, the renderer's frame
// production, and its resource cache limit. Any call may throw; the
// service swallows what it must.

#include <QSize>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class HibernationWindow
{
public:
    virtual ~HibernationWindow() = default;

    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual bool isMinimized() const = 0;
    virtual void setAlwaysOnTop(bool on) = 0;

    // The renderer has produced its first frame and may draw another.
    virtual bool readyToProduceFrames() const = 0;
    // Schedules a frame and completes at its end. It may never complete (a
    // window nothing is drawn for): the caller bounds the wait.
    virtual QCoro::Task<> pumpFrame() = 0;

    // The first view's size in physical pixels; none without a view.
    virtual std::optional<QSizeF> physicalSize() const = 0;
    virtual void setRendererCacheBytes(qint64 bytes) = 0;
};

} // namespace quorvalis
