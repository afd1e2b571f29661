#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The start-up status line without its log dressing: leading bracketed tags
// and trailing dot runs go, the first letter is raised, and a line that
// trailed off ends in one ellipsis character.
class StartupStatusLineText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString plain(const QString &raw);
};

} // namespace quorvalis
