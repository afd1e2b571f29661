#pragma once

#include "core/utils/json.h"

#include <QVariant>

namespace quorvalis {

// A value as a variant: objects to maps, arrays to lists, null to an
// invalid variant.
QVariant jsonToVariant(const Json &value);

} // namespace quorvalis
