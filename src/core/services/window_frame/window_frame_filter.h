#pragma once

// Windows only: hands the application window's frame messages to the
// native frame rule, with the layout the title bar last published.

#include "native/window_frame.h"

#include <QAbstractNativeEventFilter>

#include <functional>

namespace quorvalis {

class WindowFrameFilter : public QAbstractNativeEventFilter
{
public:
    using LayoutSource = std::function<native::FrameLayout()>;

    WindowFrameFilter(std::uintptr_t window, LayoutSource layout) : m_window(window), m_layout(std::move(layout)) { }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        std::intptr_t answer = 0;
        if (!native::handleNativeFrameMessage(message, m_window, m_layout(), &answer))
            return false;
        *result = answer;
        return true;
    }

private:
    std::uintptr_t m_window;
    LayoutSource m_layout;
};

} // namespace quorvalis
