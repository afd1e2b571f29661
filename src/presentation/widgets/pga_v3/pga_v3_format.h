#pragma once

// How the post-game screens write times, deltas and counts, and how a stat
// compares with its benchmark. Every operation is pure and total: NaN, the
// infinities and numbers beyond any integer give a text, never a fault.

#include <QString>

#include <optional>

namespace quorvalis {

enum class PgaV3Tone { up, down, flat };

class PgaV3Format
{
public:
    PgaV3Format() = delete;

    // "m:ss" with unpadded minutes; nothing, a NaN or an infinity gives "—".
    static QString fmtTime(std::optional<double> seconds);
    // Signed, with d decimals and up to two more when d would show zero; a
    // value too small even then is "0" without sign.
    static QString fmtDelta(double value, int d = 0, bool group = false);
    static QString fmtNum(double value, int decimals, bool group);
    static QString _groupThousands(const QString &text);
    // 1000 and above in thousands with one decimal and "k"; below, the
    // rounded integer in full.
    static QString fmtK(double value);
    // The fill of a you-versus-benchmark bar: 0.5 at the benchmark.
    static double benchFill(double you, double bench, bool higherIsBetter);
    static bool higherIsBetter(const QString &statKey);
    static PgaV3Tone tone(double you, double bench, bool higherIsBetter);
    // One of "carry", "mid", "offlane", "soft_support", "hard_support".
    static QString normalizeRole(const QString &role);
    static QString heroInitials(const QString &heroName);
    // The tone's colour at 10 % over the card fill, as opaque 0xAARRGGBB.
    static quint32 deltaBgColor(PgaV3Tone tone);
};

} // namespace quorvalis
