#pragma once

// Coach patches (reset, environment switches); they arrive with the
// update-delivery issue.

#include <QObject>

namespace quorvalis {

class CoachPatchService : public QObject
{
    Q_OBJECT

public:
    static CoachPatchService &instance();
};

} // namespace quorvalis
