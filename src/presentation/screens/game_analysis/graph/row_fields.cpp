/*
 * Reads loosely typed values by testing the stored metatype before converting, because QVariant's
 * own conversions accept more types and round reals. isReal and isWhole sort the numeric types for
 * the public readers, which fall back to 0, false or empty.
 */
#include "row_fields.h"

#include "core/utils/number_text.h"

#include <QLocale>

#include <cmath>

namespace quorvalis {

namespace {

bool isReal(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool isWhole(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // A bool counts as whole, so true reads as 1 in rowWholeNumber and rowReal; rowText has to
    // exclude it.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

qint64 rowWholeNumber(const QVariant &value)
{
    // Reals go first because QVariant::toLongLong rounds: 2.7 would become 3 instead of 2.
    if (isReal(value))
        return truncateSaturated(value.toDouble());
    if (value.metaType().id() == QMetaType::ULongLong) {
        const qulonglong whole = value.toULongLong();
        // Anything above 9223372036854775807 would turn negative in a qint64, so it is held at
        // that maximum.
        return whole > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                      : qint64(whole);
    }
    if (isWhole(value))
        return value.toLongLong();
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        // " 42 " gives 42, while "4.5" fails to parse as an integer and gives 0.
        const qint64 whole = value.toString().trimmed().toLongLong(&ok);
        return ok ? whole : 0;
    }
    return 0;
}

double rowReal(const QVariant &value)
{
    if (isReal(value) || isWhole(value))
        return value.toDouble();
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double real = value.toString().trimmed().toDouble(&ok);
        return ok ? real : 0;
    }
    return 0;
}

QString rowText(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    if (isWhole(value) && value.metaType().id() != QMetaType::Bool)
        return value.toString();
    if (isReal(value)) {
        const double real = value.toDouble();
        // The shortest form that reads back as the same double, so 0.1 stays "0.1".
        return std::isfinite(real) ? QString::number(real, 'g', QLocale::FloatingPointShortest) : QString();
    }
    return {};
}

bool rowFlag(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (isWhole(value))
        return value.toLongLong() != 0;
    if (isReal(value))
        return value.toDouble() != 0;
    // The text is not trimmed, and "1" counts as false although the number 1 is true.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    return false;
}

QVariantMap rowMap(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.metaType().id() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return {};
}

} // namespace quorvalis
