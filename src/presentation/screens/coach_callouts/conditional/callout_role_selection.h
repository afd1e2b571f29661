#pragma once

// The role chips of the rule editors hold no state: the owner keeps the
// list of role keys and these rules say what a tap makes of it. "all" (or an
// empty list) plays for every role.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

QStringList calloutRolesAfterTap(const QStringList &roles, const QString &key);
bool calloutRoleSelected(const QStringList &roles, const QString &key);

class CalloutRoleSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // {"key", "label"} per chip, in chip order.
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)

public:
    using QObject::QObject;

    QVariantList chips() const;
    Q_INVOKABLE QStringList afterTap(const QStringList &roles, const QString &key) const
    {
        return calloutRolesAfterTap(roles, key);
    }
    Q_INVOKABLE bool selected(const QStringList &roles, const QString &key) const
    {
        return calloutRoleSelected(roles, key);
    }
};

} // namespace quorvalis
