#pragma once

// The most played heroes table: its six columns and the cells of one row per
// hero, in the order given (the screen has already sorted them).

#include "data/models/player_stats/player_stats_models.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quorvalis {

// One column: its header label, its share of the width, how the header is
// aligned (Qt::AlignLeft or Qt::AlignHCenter) and the space left of the label.
struct ColumnConfig
{
    QString label;
    int flex = 1;
    Qt::Alignment align = Qt::AlignHCenter;
    qreal leftInset = 0;
};

struct MostPlayedHeroesData
{
    static const std::vector<ColumnConfig> &columns();

    // One map per hero: "hero" (name), "portrait" (the picture's address,
    // empty for the person icon), "roles" (an address per role, empty where
    // the role has no icon) and "cells" (the five figures after the hero
    // cell, in column order).
    static QVariantList rows(const std::vector<MostPlayedHeroModel> &heroes);

    // 1000 or more: thousands with one decimal and "k" (15060 gives
    // "15.1k"); below: the plain number (999.5 gives "999.5").
    static QString formatNetWorth(double netWorth);
    // "<last hits> / <denies>", each a plain number.
    static QString formatLhDn(double lastHits, double denies);
    // The shortest decimal that reads back as the value, always with a
    // fraction (5 gives "5.0", 412.75 gives "412.75"); beyond 1e21 (or
    // below 1e-6) in exponent form with the same rule ("1.0e+300"). A NaN
    // or an infinity gives the missing-figure mark.
    static QString plainNumber(double value);
};

class MostPlayedHeroesTable : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Maps of "label", "flex", "align" (a Qt alignment) and "leftInset".
    Q_PROPERTY(QVariantList columns READ columns CONSTANT)
    Q_PROPERTY(int totalFlex READ totalFlex CONSTANT)

public:
    using QObject::QObject;

    static QVariantList columns();
    static int totalFlex();
};

} // namespace quorvalis
