#pragma once

// The frameless window's thin border colour, applied through the desktop
// compositor where it offers one (the Windows attribute DWMWA_BORDER_COLOR)
// and re-applied on focus, restore, maximise and unmaximise. Elsewhere the
// attribute setter reports failure and the border stays the compositor's.

#include <QObject>
#include <qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvalis {

class WindowBorder : public QObject
{
    Q_OBJECT

public:
    static constexpr std::uint32_t kBorderColorAttribute = 34;

    // (window handle, attribute, value) -> result code, 0 on success.
    using AttributeSetter = std::function<long(std::uintptr_t handle, std::uint32_t attribute, std::uint32_t value)>;
    using HandleGetter = std::function<QCoro::Task<std::uintptr_t>()>;

    WindowBorder(AttributeSetter setter, HandleGetter handle, QObject *parent = nullptr);

    // White at alpha 0x14 over 0xFF04080E, as a COLORREF (0x00BBGGRR).
    static std::uint32_t borderColorRef();

    // The setter of this platform: the compositor call on Windows; a
    // failure code elsewhere.
    static AttributeSetter platformSetter();

    QCoro::Task<bool> apply();

    // Window events that call for a re-apply (not awaited).
    void onWindowEvent();

private:
    AttributeSetter m_setter;
    HandleGetter m_handle;
    std::optional<std::uintptr_t> m_cachedHandle;
};

} // namespace quorvalis
