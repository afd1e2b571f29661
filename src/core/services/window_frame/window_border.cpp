/*
 * Sets the border colour on the native window. onWindowEvent starts apply() detached; apply()
 * fetches the window handle once, caches it and calls the setter, and reports any failure as
 * false.
 */
#include "core/services/window_frame/window_border.h"

#include "core/utils/detached_task.h"
#include "native/window_frame.h"

#include <QPointer>

#include <cmath>

namespace quorvalis {

WindowBorder::WindowBorder(AttributeSetter setter, HandleGetter handle, QObject *parent)
    : QObject(parent), m_setter(std::move(setter)), m_handle(std::move(handle))
{ }

std::uint32_t WindowBorder::borderColorRef()
{
    // With alpha 20/255, white adds 20 to each channel: 4 becomes 24, 8 becomes 27 and 14 becomes
    // 33, so the result is 0x00211B18.
    const double alpha = 0x14 / 255.0;
    auto blend
        = [alpha](int under) { return static_cast<std::uint32_t>(std::lround(255.0 * alpha + under * (1.0 - alpha))); };
    const std::uint32_t r = blend(0x04), g = blend(0x08), b = blend(0x0E);
    return (b << 16) | (g << 8) | r;
}

WindowBorder::AttributeSetter WindowBorder::platformSetter()
{
    // The compositor attribute exists on Windows only; elsewhere the native
    // layer reports it unavailable.
    return [](std::uintptr_t handle, std::uint32_t attribute, std::uint32_t value) -> long {
        return native::setDwmWindowDword(handle, attribute, value);
    };
}

QCoro::Task<bool> WindowBorder::apply()
{
    QPointer<WindowBorder> self(this);
    try {
        if (!m_cachedHandle) {
            const std::uintptr_t handle = co_await m_handle();
            // The object may be gone after the await, so no member is touched before this check.
            if (!self)
                co_return false;
            m_cachedHandle = handle;
        }
        // A zero handle is not kept, so the next event asks again.
        if (*m_cachedHandle == 0) {
            m_cachedHandle.reset();
            co_return false;
        }
        co_return m_setter(*m_cachedHandle, kBorderColorAttribute, borderColorRef()) == 0;
    } catch (...) {
        co_return false;
    }
}

void WindowBorder::onWindowEvent()
{
    runDetached(apply(), QStringLiteral("window border"));
}

} // namespace quorvalis
