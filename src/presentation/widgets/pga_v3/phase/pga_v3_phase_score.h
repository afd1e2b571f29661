#pragma once

// What a phase score of 0 to 10 looks like: the colour and fill of its ring,
// the verdict of its take, and where the ring's strokes go. The ring's colour
// is its own rule, not the verdict's: a score of 0 is red on the ring while
// its take reads "TIGHTEN THIS" in gold. Pure; every score, NaN and the
// infinities included, gives a drawable result.

#include <QColor>
#include <QPointF>
#include <QString>

namespace quorvalis {

// The ring as its painter draws it; equal rings need no repaint.
struct PgaV3PhaseRing
{
    // Of the full circle, 0..1.
    double fraction = 0.0;
    QColor colour;

    bool operator==(const PgaV3PhaseRing &) const = default;
};

struct PgaV3PhaseRingGeometry
{
    QPointF centre;
    qreal radius = 0;
    qreal strokeWidth = 0;
    // No arc over the track for a fraction of 0.
    bool hasArc = false;
    // Degrees, clockwise from the positive x axis: the arc starts at the top.
    qreal startAngle = -90;
    qreal sweep = 0;

    bool operator==(const PgaV3PhaseRingGeometry &) const = default;
};

struct PgaV3PhaseVerdict
{
    QString label;
    QColor colour;

    bool operator==(const PgaV3PhaseVerdict &) const = default;
};

class PgaV3PhaseScore
{
public:
    PgaV3PhaseScore() = delete;

    static constexpr qreal kStrokeWidth = 9;

    // A score that is not a number reads as 0.
    static double finiteScore(double score);
    // 7 and up good, 5 and up warning, anything lower bad.
    static QColor ringColour(double score);
    static double ringFraction(double score);
    static PgaV3PhaseRing ring(double score);
    // "KEEP DOING" from 7, "FIX THIS" above 0 and below 5, else "TIGHTEN THIS".
    static PgaV3PhaseVerdict verdict(double score);
    // One decimal, the score's own value above 10 too.
    static QString scoreText(double score);
    // On a square of the given side; a side too small for the stroke gives
    // a radius of 0, never a negative one.
    static PgaV3PhaseRingGeometry geometry(qreal side, double fraction);
};

} // namespace quorvalis
