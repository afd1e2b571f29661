#pragma once

// A keyboard-only walk over a window: which control holds the focus after
// each Tab, whether that control draws its focus, and a screenshot per stop.
#include "ui/controls/sheet_probe.h"

#include <QColor>
#include <QDir>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace keyboard_pass {

// The named control that holds the keyboard: the focus item or the nearest
// ancestor with a name, past the kit's own inner parts.
inline QQuickItem *stop(QQuickWindow *window)
{
    QQuickItem *item = window->activeFocusItem();
    const auto inner = [](const QString &name) {
        return name.isEmpty() || name == QLatin1String("customButton.button") || name == QLatin1String("mainTab.button")
            || name.startsWith(QLatin1String("pressable-"));
    };
    while (item && inner(item->objectName()))
        item = item->parentItem();
    return item;
}

inline QString stopName(QQuickWindow *window)
{
    QQuickItem *item = stop(window);
    return item ? item->objectName() : QString();
}

inline bool visibleInScene(QQuickItem *item)
{
    return item && item->isVisible() && item->opacity() > 0 && item->width() > 0 && item->height() > 0;
}

// Whether the control draws its focus: the kit's focus ring, an accent
// focus side ("....focus"), the title bar's 2 px accent border, or an input's
// accent outline.
inline bool focusShown(QQuickItem *control)
{
    if (!control)
        return false;
    const QColor accent(0xFF3D8BFF);
    const QString name = control->objectName();
    if (QQuickItem *ring = sheet_probe::findItem(control, QStringLiteral("pressable-focus-ring")))
        return visibleInScene(ring);
    if (QQuickItem *side = sheet_probe::findItem(control, name + QStringLiteral(".focus")))
        return visibleInScene(side);
    if (QQuickItem *target = sheet_probe::findItem(control, QStringLiteral("titleBarButton.target"))) {
        QObject *border = target->property("border").value<QObject *>();
        return border && border->property("width").toReal() >= 2 && border->property("color").value<QColor>() == accent;
    }
    if (auto *background = control->property("background").value<QQuickItem *>()) {
        QObject *border = background->property("border").value<QObject *>();
        return border && border->property("color").value<QColor>() == accent;
    }
    return false;
}

inline void shoot(QQuickWindow *window, const QString &name)
{
#ifdef QUORVALIS_SCREENSHOT_DIR
    const QString dir = QStringLiteral(QUORVALIS_SCREENSHOT_DIR);
#else
    const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
#endif
    QDir().mkpath(dir);
    window->grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
}

// The stops from the one that has the keyboard now, one Tab each, until
// `count` stops are seen; fails at the first stop that does not show its
// focus. Screenshots are named <prefix>_<n>.
inline QStringList walk(QQuickWindow *window, int count, const QString &prefix)
{
    QStringList seen;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            QTest::keyClick(window, Qt::Key_Tab);
        QTest::qWait(30);
        const QString name = stopName(window);
        seen << name;
        shoot(window, prefix + u'_' + QString::number(i));
        if (!focusShown(stop(window))) {
            seen << QStringLiteral("<no focus shown at %1 (%2)>")
                        .arg(name,
                            window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "none");
            break;
        }
    }
    return seen;
}

} // namespace keyboard_pass
