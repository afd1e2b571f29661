#pragma once

// One held analysis document as a tab hands it to its panels: shared, never
// copied, and equal only to the very same document, so a panel rebuilds its
// view data when the tab holds another answer and not when it re-reads the
// same one.

#include "data/models/pga_detailed/pga_details_model.h"

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quorvalis {

struct PgaV3Document
{
    Q_GADGET
    QML_VALUE_TYPE(pgaV3Document)
    Q_PROPERTY(bool isNull READ isNull CONSTANT)

public:
    std::shared_ptr<const PGADetailsModel> model;

    bool isNull() const { return model == nullptr; }
    bool operator==(const PgaV3Document &other) const { return model == other.model; }
};

} // namespace quorvalis
