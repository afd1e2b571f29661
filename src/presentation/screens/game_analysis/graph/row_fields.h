#pragma once

// Reading the fields of a row or map handed over from QML, where any field
// may be missing, of another type or out of range. Nothing here throws and
// nothing is undefined for a huge number.

#include <QVariant>
#include <QVariantMap>

namespace quorvalis {

// A whole number from an integer, a real (toward zero, saturated) or a text
// that reads as an integer; anything else 0.
qint64 rowWholeNumber(const QVariant &value);
// A real from a number or a text that reads as one; anything else 0.
double rowReal(const QVariant &value);
// A text, a number's decimal text, or empty (null, lists, maps, objects).
QString rowText(const QVariant &value);
// true, a non-zero number, or "true" in any letter case.
bool rowFlag(const QVariant &value);
// The map itself, or empty for anything that is not a map.
QVariantMap rowMap(const QVariant &value);

} // namespace quorvalis
