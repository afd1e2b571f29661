#pragma once

// What the lesson viewer needs from the embedded web engine beyond its
// runtime (WebRuntime): the one browsing environment of the process (a
// profile with its own storage folder) that every viewer shares. The engine
// itself is linked into the application alone, so the viewer's logic sees
// only this.

#include <QObject>
#include <QString>
#include <qcorotask.h>

namespace quorvalis {

class LessonWebEnvironment
{
public:
    virtual ~LessonWebEnvironment() = default;

    // The shared environment, made at the first call; concurrent first
    // callers get the same one. A failed attempt is forgotten, so the next
    // call tries again. Throws when it cannot be made.
    virtual QCoro::Task<QObject *> sharedEnvironment() = 0;
};

} // namespace quorvalis
