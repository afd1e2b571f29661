// The scorecard's verdict bands, captions and value texts: at-least band
// edges, the fraction rule of the participation keys (shared by the bar and
// the text), the bar floor, and values of every JSON kind, hostile numbers
// among them.

#include "presentation/widgets/pga_v3/sc_verdict_engine.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

// Checks how a score key and its number turn into a graded tone, a bar length and the text shown
// beside it. The grading, key-name and value-text tests are table-driven: a _data method streams
// rows of inputs and expected results, and QTest runs the method of the same name once for each
// row. The remaining tests call the helpers directly with literal values. The metatype
// declarations let optionals and Json values travel through QTest's columns. The tests share only
// constants, so they can run in any order.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<ScVerdict>)
Q_DECLARE_METATYPE(Json)

namespace {

// NaN compares false with everything, itself included, so a band check or clamp written as plain
// comparisons can let it through. The rows below fix where it must end up.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Stands for a value that cannot be shown: a JSON null, a NaN or an infinity.
const QString kDash = QStringLiteral("\u2014");

// The label comes from scVerdictLabel itself, so the rows check that tone and label agree, not the
// wording. The wording is fixed in labelsAndBarFloor.
std::optional<ScVerdict> verdict(ScVerdictTone tone, double pct)
{
    return ScVerdict { tone, scVerdictLabel(tone), pct };
}

} // namespace

class TestScVerdictEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forScoreKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<std::optional<double>>("bench");
        QTest::addColumn<std::optional<ScVerdict>>("expected");
        const std::optional<double> none;
        const std::optional<ScVerdict> ungraded;
        using T = ScVerdictTone;
        // Takes bench last so that rows without one can omit it, but streams it third, because the
        // stream order and types must match the columns added above. The name goes through "%s"
        // since addRow takes a printf format.
        const auto row = [](const char *name, const char *key, std::optional<double> value,
                             std::optional<ScVerdict> expected, std::optional<double> bench = std::nullopt) {
            QTest::addRow("%s", name) << QString::fromUtf8(key) << value << bench << expected;
        };
        // Participation: 1 or less is a fraction, above 1 already a percentage.
        row("kp fraction", "kill_participation", 0.62, verdict(T::good, 62));
        // Exactly 1 still belongs to the fraction side: 1.0 * 100 = 100, not 1 percent.
        row("kp one is all", "kill_participation", 1.0, verdict(T::elite, 100));
        // 1.5 is above 1 and so is read as 1.5 percent, not 150. The bar is then lifted to the
        // floor of 3.
        row("kp 1.5 percent", "kill_participation", 1.5, verdict(T::weak, 3));
        row("gank 40 percent", "gank_participation", 40.0, verdict(T::onpar, 40));
        row("tf 0.25 edge", "teamfight_participation", 0.25, verdict(T::below, 25));
        // 0-100 and 0-1 scores.
        row("combat 80", "combat_score", 80.0, verdict(T::elite, 80));
        // This key is already on a 0-100 scale, so 4 stays 4. It lies above the bar floor and is
        // not raised.
        row("combat 4", "combat_score", 4.0, verdict(T::weak, 4));
        row("combat 55 edge", "combat_score", 55.0, verdict(T::good, 55));
        // The input may exceed its scale, but the bar stops at 100.
        row("combat above 100", "combat_score", 140.0, verdict(T::elite, 100));
        row("tempo 0.5", "tempo_setting_score", 0.5, verdict(T::onpar, 50));
        row("tempo 0.75 edge", "tempo_setting_score", 0.75, verdict(T::elite, 75));
        // Ratios, on pace at half the bar.
        row("gpm on pace", "GPM_efficiency", 1.0, verdict(T::onpar, 50));
        // 2.4 / 2 * 100 = 120, which is cut to a full bar.
        row("xpm 2.4 clamped", "XPM_efficiency", 2.4, verdict(T::elite, 100));
        row("gpm 1.12 edge", "GPM_efficiency", 1.12, verdict(T::good, 56));
        // 0.69 / 2 * 100 = 34.5, yet the tone is weak, while a participation of 25 percent is
        // graded below. The tone follows the bands of the key's own kind and cannot be read back
        // from the bar length.
        row("gpm 0.69", "GPM_efficiency", 0.69, verdict(T::weak, 34.5));
        row("key case matters", "gpm_efficiency", 1.0, ungraded);
        // 0-5 scores.
        row("score5 4", "early_game_impact_score", 4.0, verdict(T::elite, 80));
        // 0.1 / 5 * 100 = 2, so the floor raises the bar to 3 and a sliver stays visible.
        row("score5 floor", "early_game_impact_score", 0.1, verdict(T::weak, 3));
        row("score5 3", "resilience_score", 3.0, verdict(T::good, 60));
        row("score5 1 edge", "objective_score", 1.0, verdict(T::below, 20));
        row("score5 negative", "damage_output_efficiency_score", -2.0, verdict(T::weak, 3));
        // Survival: bench / value, only with a bench and a positive value.
        row("survival 2 vs 3", "survival_score", 2.0, verdict(T::elite, 75), 3.0);
        row("survival without bench", "survival_score", 2.0, ungraded);
        // A value of zero would be the divisor here, so the result is no verdict, not an infinite
        // ratio.
        row("survival zero value", "survival_score", 0.0, ungraded, 3.0);
        // 0.5 / 9 is about 0.056, which gives a bar of about 2.8 and is raised to the floor.
        row("survival far behind", "survival_score", 9.0, verdict(T::weak, 3), 0.5);
        // 3 / 0.5 = 6, six times the pace, which would be a bar of 300 and is cut to 100.
        row("survival far ahead", "survival_score", 0.5, verdict(T::elite, 100), 3.0);
        // Not graded, or nothing to grade.
        row("net worth", "net_worth", 12000.0, ungraded);
        row("deaths", "deaths", 3.0, ungraded);
        row("null value", "combat_score", none, ungraded);
        // Hostile numbers: a NaN is weak with the floor bar.
        row("NaN score5", "resilience_score", kNaN, verdict(T::weak, 3));
        row("NaN kp", "kill_participation", kNaN, verdict(T::weak, 3));
        // NaN is not a positive value, so survival stays ungraded where other keys turn a NaN
        // weak.
        row("NaN survival", "survival_score", kNaN, ungraded, 3.0);
        // Here the value passes the positive check, and the NaN enters through the bench. The
        // ratio becomes NaN and gets the weak tone with the floor bar.
        row("NaN survival bench", "survival_score", 2.0, verdict(T::weak, 3), kNaN);
        row("inf combat", "combat_score", kInf, verdict(T::elite, 100));
        row("-inf tempo", "tempo_setting_score", -kInf, verdict(T::weak, 3));
        // Infinity is positive and so is graded: 3 / inf = 0, the worst ratio.
        row("inf survival value", "survival_score", kInf, verdict(T::weak, 3), 3.0);
        row("1e300 kp", "kill_participation", 1e300, verdict(T::elite, 100));
    }
    // Compares presence first, because QCOMPARE leaves the method on a mismatch. After that, and
    // after the early return, both optionals are known to hold a verdict and can be dereferenced.
    void forScoreKey()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<double>, value);
        QFETCH(std::optional<double>, bench);
        QFETCH(std::optional<ScVerdict>, expected);
        const std::optional<ScVerdict> actual = ScVerdictEngine::forScoreKey(key, value, bench);
        QCOMPARE(actual.has_value(), expected.has_value());
        if (!expected)
            return;
        // Compared as ints so that a failure prints both values.
        QCOMPARE(int(actual->tone), int(expected->tone));
        QCOMPARE(actual->label, expected->label);
        // Bar lengths come from real arithmetic (1.12 / 2 * 100).
        QCOMPARE(actual->pct, expected->pct);
    }

    // Holds the literal wording of the five tones, which the forScoreKey rows cannot catch if it
    // changes. The clamp range is 3 to 100, and NaN lands on the floor.
    void labelsAndBarFloor()
    {
        QCOMPARE(scVerdictLabel(ScVerdictTone::elite), "Elite");
        QCOMPARE(scVerdictLabel(ScVerdictTone::good), "Strong");
        QCOMPARE(scVerdictLabel(ScVerdictTone::onpar), "On par");
        QCOMPARE(scVerdictLabel(ScVerdictTone::below), "Below par");
        QCOMPARE(scVerdictLabel(ScVerdictTone::weak), "Needs work");
        QCOMPARE(_clampPct(kNaN), 3.0);
        QCOMPARE(_clampPct(2.999), 3.0);
        QCOMPARE(_clampPct(42.5), 42.5);
        QCOMPARE(_clampPct(100.01), 100.0);
        QCOMPARE(_clampPct(-kInf), 3.0);
    }

    // A key without an entry gives an empty caption, never the key itself. The lookup is
    // case-sensitive, as the two spellings of the GPM key show.
    void captions()
    {
        QCOMPARE(scCaption(""), "");
        QCOMPARE(scCaption(QString()), "");
        QCOMPARE(scCaption("GPM_efficiency"), "Gold income vs your rank's pace (1.0 = on pace)");
        QCOMPARE(scCaption("gpm_efficiency"), "");
        QCOMPARE(scCaption("combat_score"), QString::fromUtf8("All-round fight contribution (0\u2013100)"));
        // The last dotted part stands in, but an own entry comes first.
        QCOMPARE(scCaption("laning.kills"), "Enemy heroes you finished off");
        // "kills" has a caption of its own, so this fails if the last part is looked up before the
        // whole key.
        QCOMPARE(scCaption("roaming_impact.kills"), "Kills made while roaming");
        QCOMPARE(scCaption("a.b.kill_participation"), "Share of team kills you joined");
        // The part after the trailing dot is empty, and the lookup does not fall back to the part
        // before it.
        QCOMPARE(scCaption("kills."), "");
        QCOMPARE(scCaption("."), "");
        QCOMPARE(scCaption("unknown"), "");
    }

    // The replacements work on whole words, and an underscore counts as part of a word: "obs"
    // alone becomes Observer, "obs_placed" does not. They must therefore run while the underscores
    // are still there. Afterwards underscores become blanks, and leading, trailing and repeated
    // ones vanish.
    void humanise_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addRow("plain") << "kill_participation"
                               << "Kill Participation";
        QTest::addRow("acronym kept") << "GPM_efficiency"
                                      << "GPM Efficiency";
        QTest::addRow("wisdom runes") << "wisdom_runes"
                                      << "Shrines Of Wisdom";
        QTest::addRow("obs word") << "obs"
                                  << "Observer";
        QTest::addRow("obs any case") << "OBS"
                                      << "Observer";
        QTest::addRow("underscore binds") << "obs_placed"
                                          << "Obs Placed";
        // A dot does end a word, so "obs" is replaced here. Capitals are given by blank-separated
        // words, which leaves "observer" small after the dot.
        QTest::addRow("dotted obs") << "vision.obs"
                                    << "Vision.observer";
        QTest::addRow("sen word") << "sen"
                                  << "Sentry";
        QTest::addRow("inside a word") << "sentry_obsession"
                                       << "Sentry Obsession";
        QTest::addRow("blanks collapse") << "__a__b__"
                                         << "A B";
        QTest::addRow("empty") << ""
                               << "";
    }
    void humanise()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(_humanise(key), expected);
    }

    void fmtValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *key, Json value, const QString &expected) {
            QTest::addRow("%s", name) << QString::fromUtf8(key) << value << expected;
        };
        // The JSON kind is decided before the key, so null, booleans, text and lists look the same
        // under any key.
        row("null", "kills", Json(), kDash);
        row("true", "observer_wards_placed", Json(true), "Yes");
        row("false", "kills", Json(false), "No");
        row("text unchanged", "kills", Json("twelve, really"), "twelve, really");
        row("list", "kills", Json::parse("[1,2.5,\"a\"]"), "[1,2.5,\"a\"]");
        // Participation: the keys the verdict engine reads as fractions are
        // scaled the same way, so no "1%" stands beside "Strong".
        row("kp percent", "kill_participation", Json(62.4), "62%");
        row("kp fraction", "kill_participation", Json(0.62), "62%");
        // An integer 1 follows the fraction rule just as the real 1.0 does.
        row("kp one", "kill_participation", Json(1), "100%");
        row("gank fraction", "gank_participation", Json(0.555), "56%");
        // 0.125 * 100 is exactly 12.5. Rounding half to even would give 12%.
        row("tf half rounds away", "teamfight_participation", Json(0.125), "13%");
        // This key gets a percent sign but is not scaled, so 0.62 is rounded to 1.
        row("death share not scaled", "death_participation", Json(0.62), "1%");
        row("other participation", "roaming_participation", Json(62.5), "63%");
        // Scores and efficiencies with two decimals.
        row("score int", "objective_score", Json(3), "3.00");
        row("efficiency", "GPM_efficiency", Json(1.125), "1.13");
        // Plain numbers.
        row("real with fraction", "kills", Json(12.5), "12.50");
        // A real with no fractional part is printed like an integer, while 12.5 above gets two
        // decimals.
        row("real without fraction", "kills", Json(12.0), "12");
        row("grouped", "net_worth", Json(1234), "1,234");
        row("negative grouped", "gold_diff", Json(-4500), "-4,500");
        // The magnitude of the smallest qint64 does not fit into a qint64, so grouping code that
        // negates the number first would overflow on this row.
        row("int64 min", "gold_diff", Json(std::numeric_limits<qint64>::min()), "-9,223,372,036,854,775,808");
        // The largest quint64 is about twice the qint64 maximum. It must stop there and not wrap
        // round to -1.
        row("uint64 max saturates", "gold_diff", Json(std::numeric_limits<quint64>::max()),
            "9,223,372,036,854,775,807");
        row("1e300 saturates", "net_worth", Json(1e300), "9,223,372,036,854,775,807");
        row("-1e300 saturates", "net_worth", Json(-1e300), "-9,223,372,036,854,775,808");
        row("NaN", "kills", Json(kNaN), kDash);
        // The dash replaces the whole text, so no percent sign follows it even under a
        // participation key.
        row("inf", "kill_participation", Json(kInf), kDash);
        row("-inf score", "combat_score", Json(-kInf), kDash);
    }
    void fmtValue()
    {
        QFETCH(QString, key);
        QFETCH(Json, value);
        QFETCH(QString, expected);
        QCOMPARE(_fmtValue(key, value), expected);
    }

    // Serialised lists and objects are limited to 200 UTF-16 units, while plain text is passed
    // through at full length.
    void longValuesAreCut()
    {
        Json list = Json::array();
        // 500 numbers serialise to 1,891 characters, well past the limit.
        for (int i = 0; i < 500; ++i)
            list.push_back(i);
        const QString text = _fmtValue("vision", list);
        QCOMPARE(text.size(), 200);
        QVERIFY(text.startsWith("[0,1,2,"));

        // The cut never splits a character outside the basic plane.
        Json map = Json::object();
        // The serialised text opens with six characters up to the quote before the value, and 193
        // letters bring it to 199. The first four-byte character needs two UTF-16 units, the 200th
        // and the 201st, so a plain cut at 200 would keep half of it. The result must drop back to
        // 199.
        map["k"] = std::string(193, 'a') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
        const QString cut = _fmtValue("vision", map);
        QCOMPARE(cut.size(), 199);
        QVERIFY(!cut.back().isHighSurrogate());

        // A text value is shown as it is.
        const std::string longText(300, 'x');
        QCOMPARE(_fmtValue("note", Json(longText)).size(), 300);
    }

    void integersAndReals()
    {
        QCOMPARE(_formatInt(0), "0");
        QCOMPARE(_formatInt(999), "999");
        QCOMPARE(_formatInt(1234567), "1,234,567");
        QCOMPARE(_formatInt(-4500), "-4,500");
        QCOMPARE(_formatInt(std::numeric_limits<qint64>::max()), "9,223,372,036,854,775,807");

        QCOMPARE(_toInt(Json(7.9)), 7);
        // Conversion truncates towards zero. Rounding down would give -3.
        QCOMPARE(_toInt(Json(-2.5)), -2);
        QCOMPARE(_toInt(Json(42)), 42);
        // Casting a NaN or an out-of-range real to an integer is undefined in C++, so these cases
        // need an answer before any cast: 0 for NaN, the nearest limit for the rest.
        QCOMPARE(_toInt(Json(kNaN)), 0);
        QCOMPARE(_toInt(Json(kInf)), std::numeric_limits<qint64>::max());
        QCOMPARE(_toInt(Json(-1e300)), std::numeric_limits<qint64>::min());
        QCOMPARE(_toInt(Json(std::numeric_limits<quint64>::max())), std::numeric_limits<qint64>::max());
        // Only JSON numbers convert. The text "7" is not parsed and true does not count as 1.
        for (const Json &other : { Json(), Json("7"), Json(true), Json::array({ 1 }), Json::object() }) {
            QCOMPARE(_toInt(other), 0);
            QCOMPARE(_toDouble(other), 0.0);
        }
        QCOMPARE(_toDouble(Json(3)), 3.0);
        QCOMPARE(_toDouble(Json(2.5)), 2.5);
    }
};

// Runs the tests without creating an application object. The moc include after it is needed
// because a Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestScVerdictEngine)
#include "tst_sc_verdict_engine.moc"
