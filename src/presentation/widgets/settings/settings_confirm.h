#pragma once

// The settings sections' question before a change that restarts something,
// switches a channel or deletes data: "Cancel" and a confirm button. The
// answer is true only when the confirm button closed it; Cancel, Escape, a
// tap outside and a missing dialog host all answer false, never none.

#include "presentation/widgets/common/custom_dialog_result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

class QQmlComponent;

namespace quorvalis {

struct SettingsConfirmOptions
{
    QString confirmLabel = QStringLiteral("Confirm");
    bool destructive = false;
};

class SettingsConfirm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SettingsConfirm(QObject *parent) : QObject(parent) { }
    static SettingsConfirm &instance();
    static SettingsConfirm *create(QQmlEngine *, QJSEngine *);

    // A result that resolves with true or false.
    Q_INVOKABLE quorvalis::DialogResult *show(const QString &title, const QString &body,
        const QString &confirmLabel = QStringLiteral("Confirm"), bool destructive = false);

private:
    QPointer<QQmlComponent> m_component;
};

QCoro::Task<bool> showSettingsConfirm(QString title, QString body, SettingsConfirmOptions options = {});

} // namespace quorvalis
