/*
 * Turns a key press into the name a hotkey is captured under. Modifiers are settled first from
 * Qt's key code, then the platform's own lookup is tried, and Qt's key code serves as the fallback
 * when that lookup gives an empty name. An empty result means no name was found, so callers have
 * to test for it.
 */
#include "presentation/screens/settings/hotkey_key_label.h"

#include "native/key_label.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace quorvalis {

// Qt reports the left and right Ctrl under one code, but the two Super keys have codes of their
// own, so they are folded into "meta" here. Both label functions ask this first and take an empty
// answer to mean an ordinary key.
QString hotkeyModifierName(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Control:
        return QStringLiteral("ctrl");
    case Qt::Key_Shift:
        return QStringLiteral("shift");
    case Qt::Key_Alt:
        return QStringLiteral("alt");
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return QStringLiteral("meta");
    default:
        return {};
    }
}

QString hotkeyLabelForQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const QString modifier = hotkeyModifierName(qtKey);
    if (!modifier.isEmpty())
        return modifier;
    // Has to come before the plain digit test, which would match too: Key_5 with the keypad flag
    // gives "numpad5", without it "5". Keypad Enter is not a digit and ends up as "enter", the
    // same as Return.
    if (modifiers.testFlag(Qt::KeypadModifier) && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return QStringLiteral("numpad") + QChar(qtKey);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return QString(QChar(qtKey)).toLower();
    // The function key codes are consecutive, so Key_F5 - Key_F1 + 1 = 5 gives "f5".
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return QStringLiteral("f") + QString::number(qtKey - Qt::Key_F1 + 1);
    // Looked up before the ASCII range below, which would otherwise return "!" for Shift+1 instead
    // of "1". Qt sends Key_Backtab for Shift+Tab, hence its entry as "tab".
    static const QHash<int, QString> named {
        { Qt::Key_Exclam, QStringLiteral("1") },
        { Qt::Key_At, QStringLiteral("2") },
        { Qt::Key_NumberSign, QStringLiteral("3") },
        { Qt::Key_Dollar, QStringLiteral("4") },
        { Qt::Key_Percent, QStringLiteral("5") },
        { Qt::Key_AsciiCircum, QStringLiteral("6") },
        { Qt::Key_Ampersand, QStringLiteral("7") },
        { Qt::Key_Asterisk, QStringLiteral("8") },
        { Qt::Key_ParenLeft, QStringLiteral("9") },
        { Qt::Key_ParenRight, QStringLiteral("0") },
        { Qt::Key_Return, QStringLiteral("enter") },
        { Qt::Key_Enter, QStringLiteral("enter") },
        { Qt::Key_Escape, QStringLiteral("escape") },
        { Qt::Key_Tab, QStringLiteral("tab") },
        { Qt::Key_Backtab, QStringLiteral("tab") },
        { Qt::Key_Backspace, QStringLiteral("backspace") },
        { Qt::Key_Delete, QStringLiteral("delete") },
        { Qt::Key_Insert, QStringLiteral("insert") },
        { Qt::Key_Home, QStringLiteral("home") },
        { Qt::Key_End, QStringLiteral("end") },
        { Qt::Key_PageUp, QStringLiteral("pageup") },
        { Qt::Key_PageDown, QStringLiteral("pagedown") },
        { Qt::Key_Up, QStringLiteral("arrowup") },
        { Qt::Key_Down, QStringLiteral("arrowdown") },
        { Qt::Key_Left, QStringLiteral("arrowleft") },
        { Qt::Key_Right, QStringLiteral("arrowright") },
        { Qt::Key_Pause, QStringLiteral("pause") },
    };
    if (const auto it = named.constFind(qtKey); it != named.constEnd())
        return *it;
    // Printable ASCII (the space bar gives " ").
    if (qtKey >= 0x20 && qtKey <= 0x7e)
        return QString(QChar(qtKey)).toLower();
    return {};
}

QString hotkeyLabelForEvent(const QKeyEvent &event)
{
    const QString modifier = hotkeyModifierName(event.key());
    if (!modifier.isEmpty())
        return modifier;
    // Stays null on Windows and when Qt is not running on X11; the lookup below is called either
    // way.
    void *x11 = nullptr;
#ifndef Q_OS_WIN
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (auto *app = gui->nativeInterface<QNativeInterface::QX11Application>())
            x11 = app->connection();
    }
#endif
    const std::string native = native::nativeKeyLabel(x11, event.nativeScanCode(), event.nativeVirtualKey());
    if (!native.empty())
        return QString::fromStdString(native);
    return hotkeyLabelForQtKey(event.key(), event.modifiers());
}

} // namespace quorvalis
