#pragma once

#include <QColor>
#include <QVariant>

#include <optional>

namespace quorvalis {

// Optional arguments of the style operations as QML passes them: undefined
// or an invalid value means "the style's default".
inline std::optional<QColor> optionalColourArg(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const QColor c = v.value<QColor>();
    return c.isValid() ? std::optional(c) : std::nullopt;
}

inline qreal sizeArg(const QVariant &v, qreal fallback)
{
    bool ok = false;
    const qreal size = v.toReal(&ok);
    return ok && size > 0 ? size : fallback;
}

} // namespace quorvalis
