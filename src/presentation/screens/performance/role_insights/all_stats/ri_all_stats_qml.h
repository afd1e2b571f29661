#pragma once

// The all-stats view's texts and parts for QML, read from the panel's stat
// list by index.

#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class RiAllStatsQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RiAllStats)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Anything but a stat list reads as an empty one.
    static RiStatList statsOf(const QVariant &stats);

    // Category indices in declared order.
    Q_INVOKABLE static QVariantList presentCategories(const QVariant &stats);
    Q_INVOKABLE static QString categoryLabel(int category);
    Q_INVOKABLE static QVariantList statsIn(const QVariant &stats, int category);
    // key, label, hasData, railTone.
    Q_INVOKABLE static QVariantMap chip(const QVariant &stats, int index);
    Q_INVOKABLE static int focusIndex(const QVariant &stats, const QString &hoveredKey, const QString &pinnedKey);
    // The role summary when index is out of the list, else the stat's
    // detail with its shares, bar segments and ticks.
    Q_INVOKABLE static QVariantMap dock(const QVariant &stats, int index, int role);
    Q_INVOKABLE static QString roleLabel(int role);
};

} // namespace quorvalis
