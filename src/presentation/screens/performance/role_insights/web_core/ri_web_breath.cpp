#include "presentation/screens/performance/role_insights/web_core/ri_web_breath.h"

namespace quorvalis {

RiWebBreath::RiWebBreath(QObject *parent) : QObject(parent)
{ }

} // namespace quorvalis
