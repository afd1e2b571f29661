#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace quorvalis {

// Whether the pointer is over a window, as its window system last said. The
// scene keeps an item hovered until the next move inside the window, and no
// such move comes once the pointer went past the window's edge; hover looks
// read this so they end on the window's leave.
class WindowPointerPresence : public QObject
{
    Q_OBJECT

public:
    explicit WindowPointerPresence(QQuickWindow *window);

    // The one tracker of a window, made on first use.
    static WindowPointerPresence *of(QQuickWindow *window);

    bool inside() const { return m_inside; }

Q_SIGNALS:
    void insideChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setInside(bool inside);

    bool m_inside = true;
};

// Item.WindowPointer.inside in QML.
class WindowPointerAttached : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WindowPointer)
    QML_UNCREATABLE("WindowPointer is an attached property")
    QML_ATTACHED(quorvalis::WindowPointerAttached)
    Q_PROPERTY(bool inside READ inside NOTIFY insideChanged)

public:
    explicit WindowPointerAttached(QObject *parent = nullptr);

    static WindowPointerAttached *qmlAttachedProperties(QObject *object);

    bool inside() const;

Q_SIGNALS:
    void insideChanged();

private:
    void follow(QQuickWindow *window);

    QPointer<WindowPointerPresence> m_presence;
};

} // namespace quorvalis
