#pragma once

// The no-data profile page's fixed texts and feature cards, whether the page
// tells of no matches or of private match data, and how many feature cards
// stand in a row at a window width.

#include <QString>
#include <QVariant>

#include <vector>

namespace quorvalis {

struct FeatureCardData
{
    QString iconAsset;
    QString title;
    QString description;
};

struct NoMatchDataTexts
{
    QString title;
    QString description;
    std::vector<FeatureCardData> cards;
    QString button;
    QString footer;
};

// The texts for no match data yet (true) or for private match data (false).
const NoMatchDataTexts &noMatchDataTexts(bool isNoData);

// The page's flag from the route's extra map: false only when the map holds
// "isNoData" as false; no map, no key, a null or another kind reads true.
bool isNoDataFrom(const QVariant &extra);

struct FeatureCardSize
{
    qreal width = 0;
    qreal height = 0;
    int perRow = 1;
};

// The feature cards at window width `windowWidth` in a row `available` wide:
// one a row 180 high below 600, two below 1200 and four from 1200, both
// 200 high. The row keeps 16 design px each side and 24 between cards,
// scaled by `widthFactor`.
FeatureCardSize featureCardSize(qreal windowWidth, qreal available, qreal widthFactor);

} // namespace quorvalis
