#pragma once

// The guided tour's copy (title, body and button label per stop). The copy
// itself arrives with the guided tour; until then it cannot be decoded and
// the tour is off.

#include <qcorotask.h>

namespace quorvalis {

class TourCopy
{
public:
    // Decodes the copy once; throws when it cannot be decoded.
    static QCoro::Task<> load();
    static bool isLoaded();
};

} // namespace quorvalis
