#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

// The answer of one open dialog: resolved once, by the action that closed
// it (with its value) or by a dismissal (with none). Later calls change
// nothing, so a close that follows an action keeps the action's value.
class DialogResult : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool finished READ finished NOTIFY resolved)
    Q_PROPERTY(QVariant value READ value NOTIFY resolved)

public:
    using QObject::QObject;

    bool finished() const { return m_finished; }
    QVariant value() const { return m_value; }

    Q_INVOKABLE void resolve(const QVariant &value = {});

Q_SIGNALS:
    void resolved(const QVariant &value);

private:
    bool m_finished = false;
    QVariant m_value;
};

// Opens dialogs in the host at the application's root. A caller hands the
// dialog's component and properties and gets the result to wait on; with no
// host mounted the result resolves at once with none, so no caller waits
// forever.
class DialogService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hostMounted READ hostMounted NOTIFY hostMountedChanged)

public:
    explicit DialogService(QObject *parent);
    static DialogService &instance();
    static DialogService *create(QQmlEngine *, QJSEngine *);

    bool hostMounted() const { return m_host != nullptr; }
    QObject *host() const { return m_host; }
    // The root's host registers itself while it lives.
    Q_INVOKABLE void registerHost(QObject *host);
    Q_INVOKABLE void unregisterHost(QObject *host);

    Q_INVOKABLE quorvalis::DialogResult *show(QQmlComponent *dialog, const QVariantMap &properties = {});

Q_SIGNALS:
    void hostMountedChanged();
    // For the host: build the dialog, open it and resolve result on close.
    void showRequested(QQmlComponent *dialog, const QVariantMap &properties, quorvalis::DialogResult *result);

private:
    QPointer<QObject> m_host;
};

// Waits for `answer` (which deletes itself once resolved) and gives its
// value.
QCoro::Task<QVariant> awaitDialogAnswer(DialogResult *answer);

} // namespace quorvalis
