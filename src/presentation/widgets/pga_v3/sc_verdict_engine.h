#pragma once

// The scorecard's grading of a stat into five bands, its one-line captions,
// and how it writes keys and values. Values arrive as the document's JSON
// values (integers and reals kept apart); every function is pure and total.

#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace quorvalis {

enum class ScVerdictTone { elite, good, onpar, below, weak };

struct ScVerdict
{
    ScVerdictTone tone = ScVerdictTone::weak;
    // The tone's label ("Strong" for good).
    QString label;
    // The bar length in percent, within 3..100.
    double pct = 3.0;

    bool operator==(const ScVerdict &) const = default;
};

QString scVerdictLabel(ScVerdictTone tone);

class ScVerdictEngine
{
public:
    ScVerdictEngine() = delete;

    // Nothing for a key that is not graded, or without a value.
    static std::optional<ScVerdict> forScoreKey(
        const QString &key, std::optional<double> value, std::optional<double> bench = std::nullopt);
    // The participation keys whose values of 1 or less are fractions; the
    // value texts scale them the same way, so a text never contradicts its bar.
    static bool readsFractionAsPercent(const QString &key);
};

ScVerdictTone _bandFromScore5(double value);
ScVerdictTone _bandFromPct(double value);
ScVerdictTone _bandFromRatio(double ratio);
ScVerdict _vd(ScVerdictTone tone, double barValue);
double _clampPct(double value);

// The caption of a stat key, else of its last dotted part, else "".
QString scCaption(const QString &key);
QString _humanise(const QString &key);
QString _fmtValue(const QString &key, const Json &value);
QString _formatInt(qint64 n);
// A number's integer part toward zero, saturating at the 64-bit ends;
// anything else 0.
qint64 _toInt(const Json &value);
double _toDouble(const Json &value);

} // namespace quorvalis
