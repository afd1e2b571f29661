#pragma once

// The guided tour's state holder; the tour arrives with the app-shell issue.

#include <QObject>

namespace quorvalis {

class TourProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
};

} // namespace quorvalis
