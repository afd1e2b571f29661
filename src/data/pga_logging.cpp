/*
 * Defines the logging category lcPga, known to filter rules as quorvalis.pga.
 */
#include "data/pga_logging.h"

namespace quorvalis {

Q_LOGGING_CATEGORY(lcPga, "quorvalis.pga")

} // namespace quorvalis
