/*
 * Converts the QML colour argument to the optional colour DsType takes.
 */
#include "core/theme/ds_type_qml.h"

#include "core/theme/theme_args.h"

namespace quorvalis {
TextStyle DsTypeQml::eyebrow(const QVariant &colour)
{
    return DsType::eyebrow(optionalColourArg(colour));
}

} // namespace quorvalis
