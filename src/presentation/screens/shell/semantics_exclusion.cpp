/*
 * Replaces the accessibility descriptions of Qt Quick windows that ask for exclusion, and of the
 * items in them, with childless ones. Qt hands each object to the installed factory, which checks
 * the window's property and returns a replacement or null. Null leaves the object to the factories
 * installed earlier, so other windows keep their usual descriptions.
 */
#include "presentation/screens/shell/semantics_exclusion.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace quorvalis {

namespace {

// A window without the property yields an invalid variant, which reads as false, so exclusion has
// to be asked for. A null window, as for an item not yet in a scene, is not excluded either.
bool excludes(const QQuickWindow *window)
{
    return window && window->property("excludeSemantics").toBool();
}

class ExcludedWindow final : public QAccessibleObject
{
public:
    explicit ExcludedWindow(QQuickWindow *window) : QAccessibleObject(window) { }

    QWindow *window() const override { return qobject_cast<QWindow *>(object()); }
    // The window still hangs under the application, so it stays reachable from the root while its
    // contents do not.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const QWindow *w = window();
        return t == QAccessible::Name && w ? w->title() : QString();
    }
    QRect rect() const override
    {
        const QWindow *w = window();
        return w ? w->geometry() : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QWindow *w = window();
        // The guarded object becomes null once the window is destroyed; the description then
        // reports itself invisible.
        s.invisible = !w || !w->isVisible();
        s.active = w && w->isActive();
        return s;
    }
};

class ExcludedItem final : public QAccessibleObject
{
public:
    explicit ExcludedItem(QQuickItem *item) : QAccessibleObject(item) { }

    QWindow *window() const override
    {
        const auto *item = qobject_cast<QQuickItem *>(object());
        return item ? item->window() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        // The link goes upward only: an item names its window as parent, but that window reports
        // no children and index -1 for it.
        QWindow *w = window();
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        return s;
    }
};

// The class name is ignored because the casts also match subclasses, including types defined in
// QML.
QAccessibleInterface *excludingFactory(const QString &, QObject *object)
{
    if (auto *window = qobject_cast<QQuickWindow *>(object))
        return excludes(window) ? new ExcludedWindow(window) : nullptr;
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return excludes(item->window()) ? new ExcludedItem(item) : nullptr;
    return nullptr;
}

} // namespace

// Removing first matters on a repeated call: Qt ignores installing a factory it already holds, so
// without the removal it would keep its old place behind newer ones.
void installSemanticsExclusion()
{
    // The factory installed last is asked first.
    QAccessible::removeFactory(excludingFactory);
    QAccessible::installFactory(excludingFactory);
}

} // namespace quorvalis
