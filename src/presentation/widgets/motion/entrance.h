#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

// The once-per-process entrance keys and the stagger rule, shared by Reveal,
// RevealGroup, HeaderBand and any view with an entrance flag of its own.
class Entrance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Records key; true when it had been recorded before (false on first use).
    // The set lives as long as the process and is never cleared.
    Q_INVOKABLE static bool seen(const QString &key);

    // The delay of the item at index in a staggered group, or none from
    // maxStaggered on.
    static std::optional<int> delayFor(int index, int staggerMs = 40, int maxStaggered = 8, int startDelayMs = 0);
    // For QML: -1 for none.
    Q_INVOKABLE static int delayOrNone(int index, int staggerMs, int maxStaggered, int startDelayMs)
    {
        return delayFor(index, staggerMs, maxStaggered, startDelayMs).value_or(-1);
    }
};

} // namespace quorvalis
