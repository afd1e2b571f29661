#pragma once

// The debug lines of the post-game analysis data path ("[PGA] ..."), from
// its sources, repository and provider alike.

#include <QLoggingCategory>

namespace quorvalis {

Q_DECLARE_LOGGING_CATEGORY(lcPga)

} // namespace quorvalis
