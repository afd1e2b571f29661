// The phase panels' view data: fmtN and the truncating formatter at the
// integer ends, the shared cards' texts and colour roles, the skeleton that
// puts an empty panel where a phase has no data of the view's class, the
// variant shape the renderer reads, and the section's model rebuilding only
// for another document.
#include "presentation/screens/pga_detail/pga_phase_wise_model.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"
#include "presentation/screens/pga_detail/phase_views/phase_role_views.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace quorvalis;

// Lets these types travel through QVariant, which addColumn and QFETCH use for tfCard's percent
// and verdictCard's tone. The macro has to stand outside any namespace, hence the qualified names.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(quorvalis::PhaseTone)

namespace {

PGADetailsModel parsed(const QByteArray &text)
{
    const std::optional<Json> json = parseJson(text);
    if (!json)
        qFatal("fixture is not JSON");
    return PGADetailsModel::fromJson(*json);
}

// Three phases of carry figures under `position`; `late` replaces the late
// phase's object.
QByteArray phasedDocument(const QByteArray &position, const QByteArray &late = R"({"lh_10": 1, "kills_30_plus": 4})")
{
    // position and late are pasted in as raw text: position must hold no quotes or backslashes,
    // and late must be a complete JSON value. At 2400 seconds, or 40 minutes, the match reaches
    // into the third phase, so its length gives no reason for an empty panel.
    return R"({"hero_specific_info": {"position": ")" + position + R"("},
               "general_match_info": {"duration_seconds": 2400},
               "phase_wise_stats": {
                   "0-10_min": {"lane_result": "won", "lh_10": 52, "deaths_10": 1},
                   "10-30_min": {"deaths_10_30": 3, "hero_damage_dealt": 12000},
                   "30+_min": )"
        + late + "}}";
}

// Reduces each panel to one line: the kicker, a bar, then the empty line or the title. A panel
// that turned empty by mistake therefore shows up as a text difference in a single list
// comparison.
QStringList panelLines(const PhaseViewSpec &spec)
{
    QStringList lines;
    for (const PhasePanel &panel : spec.panels)
        lines << (panel.empty ? panel.kicker + u'|' + panel.emptyLine : panel.kicker + u'|' + panel.title);
    return lines;
}

const QString kLaningEmpty = QStringLiteral("PHASE 1 \u00B7 0\u201310 MIN|Laning \u00B7 Match ended before this phase");
const QString kMidEmpty = QStringLiteral("PHASE 2 \u00B7 10\u201330 MIN|Mid game \u00B7 Match ended before this phase");
const QString kLateEmpty = QStringLiteral("PHASE 3 \u00B7 30+ MIN|Late game \u00B7 Match ended before this phase");

} // namespace

// Checks the view data from small to large: number texts, single cards, whole panels built from
// parsed documents, and the model that hands them to the section. The card tests call PhaseBlocks
// directly and read the result back through text() and prop(), so they fix the property names as
// well as the values. The skeleton tests go through parsed, PhaseRoleViews::build and panelLines.
// Slots share nothing but constants, so their order does not matter.
class TestPgaPhaseFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fmtN_data()
    {
        // 999 and 1000 sit on either side of the first separator, and their negatives show that
        // the sign does not count as a digit: -999 stays bare while -1000 becomes -1,000.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::addRow("0") << qint64(0) << "0";
        QTest::addRow("999") << qint64(999) << "999";
        QTest::addRow("-999") << qint64(-999) << "-999";
        QTest::addRow("1000") << qint64(1000) << "1,000";
        QTest::addRow("-1000") << qint64(-1000) << "-1,000";
        QTest::addRow("-98765") << qint64(-98765) << "-98,765";
        QTest::addRow("1234567") << qint64(1234567) << "1,234,567";
        QTest::addRow("int64 max") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
        // The lowest value has no positive counterpart in 64 bits, so a formatter that negated it
        // first would overflow here.
        QTest::addRow("int64 min") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    }
    void fmtN()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        // Qualified because this slot is itself called fmtN and would hide the free function
        // inside the class.
        QCOMPARE(quorvalis::fmtN(n), text);
    }

    void fmtTruncatedSaturates_data()
    {
        // A double outside the 64-bit range has no defined result when cast to an integer, so the
        // formatter has to settle those cases itself: too large or too small goes to the nearest
        // end, and NaN becomes 0. Within range the fraction is cut, so -1234.9 gives -1,234 and
        // not -1,235.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("toward zero") << -1234.9 << "-1,234";
        QTest::addRow("1e300") << 1e300 << "9,223,372,036,854,775,807";
        QTest::addRow("-1e300") << -1e300 << "-9,223,372,036,854,775,808";
        QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0";
        QTest::addRow("-inf") << -std::numeric_limits<double>::infinity() << "-9,223,372,036,854,775,808";
    }
    void fmtTruncatedSaturates()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(fmtTruncated(value), text);
    }

    void verdictCard_data()
    {
        QTest::addColumn<PhaseTone>("tone");
        QTest::addColumn<QString>("edge");
        QTest::addRow("up") << PhaseTone::up << "good";
        QTest::addRow("flat") << PhaseTone::flat << "outline";
        QTest::addRow("down") << PhaseTone::down << "bad";
    }
    void verdictCard()
    {
        QFETCH(PhaseTone, tone);
        QFETCH(QString, edge);
        const PhaseBlock card = PhaseBlocks::verdictCard(QStringLiteral("Lane Result"), QStringLiteral("WON"), tone,
            { { QStringLiteral("Last hits"), QStringLiteral("52") }, { QStringLiteral("Gold diff"), "+1,200" } });
        QCOMPARE(card.kind, QStringLiteral("verdictCard"));
        QCOMPARE(card.text("label"), QStringLiteral("LANE RESULT"));
        // The verdict is never tinted: only the edge carries the tone.
        QCOMPARE(card.text("verdict"), QStringLiteral("WON"));
        QCOMPARE(card.text("edgeColor"), edge);
        const QVariantList stats = card.prop("stats").toList();
        QCOMPARE(stats.size(), 2);
        QCOMPARE(stats[0].toMap().value("label").toString(), QStringLiteral("LAST HITS"));
        QCOMPARE(stats[1].toMap().value("value").toString(), QStringLiteral("+1,200"));
        QVERIFY(PhaseBlocks::verdictCard("Lane Result", "—", tone, {}).prop("stats").toList().isEmpty());
    }

    void cardTextsFromAReplyAreCut()
    {
        // A megabyte of lane result (and of any stat or chip text) would hold
        // the window while it is laid out.
        const QString huge(1 << 20, u'W');
        // The huge text is 1 << 20, or 1,048,576, characters long and is used for the verdict and
        // for both halves of a stat. Limits differ by field: 80 for the verdict and the label, 40
        // for a stat value. The ellipsis counts towards the verdict's 80.
        const PhaseBlock verdict = PhaseBlocks::verdictCard("Lane Result", huge, PhaseTone::up, { { huge, huge } });
        QVERIFY(verdict.text("verdict").size() <= 80);
        QVERIFY(verdict.text("verdict").endsWith(u'\u2026'));
        const QVariantMap stat = verdict.prop("stats").toList().first().toMap();
        QVERIFY(stat.value("value").toString().size() <= 40);
        QVERIFY(stat.value("label").toString().size() <= 80);
        const QVariantMap chip = PhaseBlocks::chipRow({ { huge, huge, huge, PhaseChipVariant::good } })
                                     .prop("chips")
                                     .toList()
                                     .first()
                                     .toMap();
        for (const char *name : { "value", "label", "detail" })
            QVERIFY2(chip.value(name).toString().size() <= 80, name);
        // A short text is kept whole.
        QCOMPARE(PhaseBlocks::verdictCard("Lane Result", "LOST", PhaseTone::down, {}).text("verdict"), "LOST");
    }

    void kdaCardWritesPlainIntegers()
    {
        const PhaseBlock card = PhaseBlocks::kdaCard(QStringLiteral("Early Fights"), 1234, 0, 7);
        QCOMPARE(card.text("title"), QStringLiteral("EARLY FIGHTS"));
        QCOMPARE(card.text("kills"), QStringLiteral("1234"));
        QCOMPARE(card.text("deaths"), QStringLiteral("0"));
        QCOMPARE(card.text("assists"), QStringLiteral("7"));
        // The three colours belong to the columns and not to the figures: deaths is "bad" even
        // though it is 0 here.
        QCOMPARE(QStringList({ card.text("killsColor"), card.text("deathsColor"), card.text("assistsColor") }),
            QStringList({ "good", "bad", "primary" }));
    }

    void tfCard_data()
    {
        // The figure is the percentage rounded to a whole number and not limited to 100, while the
        // fill is the unrounded percentage divided by 100 and held between 0 and 1. So 134.6 shows
        // 135 over a full bar, and 49.5 shows 50 over a fill of 0.495.
        QTest::addColumn<std::optional<double>>("percent");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<double>("fill");
        QTest::addRow("absent") << std::optional<double>() << "\u2014" << 0.0;
        QTest::addRow("134.6 not clamped") << std::optional<double>(134.6) << "135" << 1.0;
        QTest::addRow("-3") << std::optional<double>(-3) << "-3" << 0.0;
        // Inputs are read as percentages even below 1: 0.85 means 0.85 percent, which rounds to 1
        // and fills 0.0085 of the bar. It is not taken as 85 percent.
        QTest::addRow("0.85 not rescaled") << std::optional<double>(0.85) << "1" << 0.0085;
        QTest::addRow("half away from zero") << std::optional<double>(49.5) << "50" << 0.495;
        QTest::addRow("-2.4") << std::optional<double>(-2.4) << "-2" << 0.0;
        // NaN is treated like an absent value. The next row is finite but beyond 64 bits, so its
        // figure stops at the largest integer, written without separators.
        QTest::addRow("NaN") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << "\u2014" << 0.0;
        QTest::addRow("1e300") << std::optional<double>(1e300) << "9223372036854775807" << 1.0;
    }
    void tfCard()
    {
        QFETCH(std::optional<double>, percent);
        QFETCH(QString, figure);
        QFETCH(double, fill);
        const PhaseBlock card
            = PhaseBlocks::tfCard(QStringLiteral("Teamfight Presence"), percent, QStringLiteral("Fights attended"));
        QCOMPARE(card.text("figure"), figure);
        QCOMPARE(card.prop("fill").toDouble(), fill);
        QCOMPARE(card.text("caption"), QStringLiteral("FIGHTS ATTENDED"));
    }

    void survivalCard_data()
    {
        QTest::addColumn<qint64>("deaths");
        QTest::addColumn<qint64>("assists");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("colour");
        // Zero deaths selects a fixed caption that leaves out the assists, so the 3 does not
        // appear in it. With one death the caption names both numbers.
        QTest::addRow("flawless") << qint64(0) << qint64(3) << "Flawless \u00B7 stayed alive when it mattered"
                                  << "good";
        // No singular form.
        QTest::addRow("1 death") << qint64(1) << qint64(4) << "4 assists on 1 deaths"
                                 << "body";
    }
    void survivalCard()
    {
        QFETCH(qint64, deaths);
        QFETCH(qint64, assists);
        QFETCH(QString, caption);
        QFETCH(QString, colour);
        const PhaseBlock card = PhaseBlocks::survivalCard(deaths, assists);
        QCOMPARE(card.text("title"), QStringLiteral("SURVIVAL & PRESENCE"));
        QCOMPARE(card.text("deaths"), QString::number(deaths));
        QCOMPARE(card.text("caption"), caption);
        QCOMPARE(card.text("captionColor"), colour);
    }

    void dmgHealCard_data()
    {
        QTest::addColumn<qint64>("healing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("dimmed");
        // Healing of zero or less is dimmed and uses the primary colour, while a positive amount
        // uses "good". The negative row shows that the rule is above zero, not different from
        // zero, and that the number itself is still written as it is.
        QTest::addRow("none") << qint64(0) << "0"
                              << "primary" << true;
        QTest::addRow("negative") << qint64(-5) << "-5"
                                  << "primary" << true;
        QTest::addRow("1500") << qint64(1500) << "1,500"
                              << "good" << false;
    }
    void dmgHealCard()
    {
        QFETCH(qint64, healing);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(bool, dimmed);
        const PhaseBlock card = PhaseBlocks::dmgHealCard(
            QStringLiteral("Output"), 25000, healing, QStringLiteral("Hero Dmg"), QStringLiteral("Healing"));
        QCOMPARE(card.text("healing"), text);
        QCOMPARE(card.text("healingColor"), colour);
        QCOMPARE(card.prop("healingDimmed").toBool(), dimmed);
        QCOMPARE(card.text("healingLabel"), QStringLiteral("HEALING"));
        QCOMPARE(card.text("damage"), QStringLiteral("25,000"));
        QCOMPARE(card.text("damageLabel"), QStringLiteral("HERO DMG"));
    }

    void chipVariants()
    {
        // The fields are value, label, optional detail and variant. Last Hits passes an empty
        // QString while Smokes and Shrines pass nullopt: an optional holding an empty string still
        // counts as having a detail, so a reader must test hasDetail and not the text.
        const PhaseBlock row = PhaseBlocks::chipRow({
            { "3", "Smokes", std::nullopt, PhaseChipVariant::good },
            { "9", "Deaths", QStringLiteral("4 in fights"), PhaseChipVariant::bad },
            { "52", "Last Hits", QString(), PhaseChipVariant::flat },
            { "0", "Shrines", std::nullopt, PhaseChipVariant::muted },
        });
        QStringList looks;
        // Each chip is folded into one line so that a single comparison covers order and look.
        // flat and muted share their figure and border colours, so besides the variant name the
        // muted flag is what separates them.
        for (const QVariant &chip : row.prop("chips").toList()) {
            const QVariantMap map = chip.toMap();
            looks << QStringList { map.value("label").toString(), map.value("variant").toString(),
                map.value("figureColor").toString(), map.value("borderColor").toString(),
                map.value("muted").toBool() ? "muted" : "opaque",
                map.value("hasDetail").toBool() ? "detail:" + map.value("detail").toString() : "no detail" }
                         .join(u' ');
        }
        QCOMPARE(looks,
            QStringList({
                "SMOKES good good good opaque no detail",
                "DEATHS bad bad bad opaque detail:4 in fights",
                // An empty detail is present: it keeps its line.
                "LAST HITS flat primary hairline opaque detail:",
                "SHRINES muted primary hairline muted no detail",
            }));
        QVERIFY(PhaseBlocks::chipRow({}).prop("chips").toList().isEmpty());
    }

    void skeleton_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("panels");
        const QStringList carryPanels { "PHASE 1 \u00B7 0\u201310 MIN|Laning", "PHASE 2 \u00B7 10\u201330 MIN|Mid game",
            "PHASE 3 \u00B7 30+ MIN|Late game" };
        QTest::addRow("carry with every phase") << phasedDocument("carry") << "carry" << carryPanels;
        QTest::addRow("no phase data") << QByteArray(R"({"hero_specific_info": {"position": "mid"}})") << "mid"
                                       << QStringList { kLaningEmpty, kMidEmpty, kLateEmpty };
        // No position is given here, so the role falls back to carry. An empty phase_wise_stats
        // object gives the same three empty panels as a missing one in the row above.
        QTest::addRow("empty position is carry") << QByteArray(R"({"phase_wise_stats": {}})") << "carry"
                                                 << QStringList { kLaningEmpty, kMidEmpty, kLateEmpty };
        // An object holding just the Empty marker counts as no data, and so does one holding just
        // an error in the next row. The other two panels keep their titles, so one bare phase does
        // not empty its neighbours.
        QTest::addRow("late phase marked Empty")
            << phasedDocument("carry", R"({"Empty": "Match ended before this phase"})") << "carry"
            << QStringList { carryPanels[0], carryPanels[1], kLateEmpty };
        QTest::addRow("late phase erred") << phasedDocument("Carry", R"({"error": "no replay"})") << "carry"
                                          << QStringList { carryPanels[0], carryPanels[1], kLateEmpty };
        // Every spelling of the role the heading reads is read the same way
        // by the parse, so its panels are filled.
        const QStringList softPanels { "PHASE 1 \u00B7 0\u201310 MIN|Laning \u00B7 Setup & pressure",
            "PHASE 2 \u00B7 10\u201330 MIN|Mid game \u00B7 Tempo & impact",
            "PHASE 3 \u00B7 30+ MIN|Late game \u00B7 Closing presence" };
        // The fixture is written with carry figures, yet lane_result, deaths_10_30 and
        // kills_30_plus also belong to a soft support's record, so each of its phases has
        // something to read.
        for (const char *position : { "soft_support", "4", "pos 4", " Soft Support " })
            QTest::addRow("%s", position) << phasedDocument(position) << "soft_support" << softPanels;
    }
    void skeleton()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, role);
        QFETCH(QStringList, panels);
        // The parsed document is a temporary that is gone after this line, so the spec has to own
        // everything the comparisons below read.
        const PhaseViewSpec spec = PhaseRoleViews::build(parsed(document));
        QCOMPARE(spec.role, role);
        QCOMPARE(panelLines(spec), panels);
    }

    void statsOfAnotherRoleAreNoData_data()
    {
        QTest::addColumn<QString>("parsedAs");
        QTest::addColumn<QString>("shownAs");
        QTest::addRow("carry stats, mid view") << "carry"
                                               << "mid";
        QTest::addRow("carry stats, offlane view") << "carry"
                                                   << "offlane";
        QTest::addRow("carry stats, soft support view") << "carry"
                                                        << "soft support";
        QTest::addRow("carry stats, hard support view") << "carry"
                                                        << "hard support";
        QTest::addRow("mid stats, carry view") << "mid"
                                               << "carry";
    }
    void statsOfAnotherRoleAreNoData()
    {
        QFETCH(QString, parsedAs);
        QFETCH(QString, shownAs);
        // The record type is settled while parsing, from the position in the text. Changing
        // position afterwards moves the view's role and leaves the records as they were, which is
        // how the two come to disagree.
        PGADetailsModel document = parsed(phasedDocument(parsedAs.toUtf8()));
        document.hero_specific_info.position = shownAs;
        QCOMPARE(panelLines(PhaseRoleViews::build(document)), QStringList({ kLaningEmpty, kMidEmpty, kLateEmpty }));
    }

    void variantShape()
    {
        PhaseViewSpec spec;
        spec.role = QStringLiteral("carry");
        // The first panel nests blocks: a row holding a sub-block and a bare block, then a gap,
        // then a vision bar. The second is an empty panel, so both panel forms pass through
        // toVariant.
        spec.panels << PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QStringLiteral("Laning"),
            {
                PhaseFrame::row2Hero(PhaseFrame::subBlock(QStringLiteral("Buyback Readiness"),
                                         PhaseBlocks::kdaCard("Early Fights", 1, 2, 3), PhaseBlocks::buybackLegend({})),
                    PhaseBlock { QStringLiteral("carry.statGrid"), QStringLiteral("carry-grid"), {}, {} }),
                PhaseFrame::gap(14),
                PhaseBlocks::visionBar(1, 0, 0),
            }) << PhaseFrame::empty(QString::fromUtf8(PhaseFrame::kMidKicker), QStringLiteral("Mid game"));
        const QVariantList panels = spec.toVariant();
        QCOMPARE(panels.size(), 2);
        const QVariantMap shell = panels[0].toMap();
        QCOMPARE(shell.value("kicker").toString(), QStringLiteral("PHASE 1 \u00B7 0\u201310 MIN"));
        QCOMPARE(shell.value("title").toString(), QStringLiteral("Laning"));
        QCOMPARE(shell.value("empty").toBool(), false);
        const QVariantList blocks = shell.value("children").toList();
        QCOMPARE(blocks.size(), 3);
        const QVariantMap row = blocks[0].toMap();
        QCOMPARE(row.value("kind").toString(), QStringLiteral("row2Hero"));
        const QVariantList cells = row.value("children").toList();
        const QVariantMap sub = cells[0].toMap();
        QCOMPARE(sub.value("title").toString(), QStringLiteral("BUYBACK READINESS"));
        // The legend is passed as a separate argument but comes out as the sub-block's last child,
        // which is why two children are expected below. hasLegend is the flag that marks its
        // presence.
        QCOMPARE(sub.value("hasLegend").toBool(), true);
        const QVariantList subChildren = sub.value("children").toList();
        QCOMPARE(subChildren.size(), 2);
        QStringList families;
        // The leaves come from different depths, to show that kind and family are written the same
        // way at each. The carry.statGrid block was made with just a kind and a key, yet it
        // reports the family carry.
        for (const QVariant &leaf : { subChildren[0], subChildren[1], cells[1], blocks[2] })
            families << leaf.toMap().value("kind").toString() + u'/' + leaf.toMap().value("family").toString();
        QCOMPARE(families,
            QStringList({ "kdaCard/card", "buybackLegend/graphic", "carry.statGrid/carry", "visionBar/graphic" }));
        QCOMPARE(cells[1].toMap().value("key").toString(), QStringLiteral("carry-grid"));
        // A block's properties sit directly in its map beside kind, key and family, not in a
        // nested object, so a property must not reuse one of those names.
        QCOMPARE(subChildren[0].toMap().value("kills").toString(), QStringLiteral("1"));
        QCOMPARE(blocks[1].toMap().value("height").toDouble(), 14.0);
        const QVariantMap empty = panels[1].toMap();
        QCOMPARE(empty.value("empty").toBool(), true);
        QCOMPARE(empty.value("emptyLine").toString(), QStringLiteral("Mid game \u00B7 Match ended before this phase"));
        QVERIFY(empty.value("children").toList().isEmpty());
    }

    void gapHoldsNoImpossibleHeight()
    {
        // Heights are held between 0 and 1000. NaN needs its own care because it compares false
        // with both limits, and it must come out as 0.
        QCOMPARE(PhaseFrame::gap(1e300).prop("height").toDouble(), 1000.0);
        QCOMPARE(PhaseFrame::gap(-4).prop("height").toDouble(), 0.0);
        QCOMPARE(PhaseFrame::gap(std::numeric_limits<double>::quiet_NaN()).prop("height").toDouble(), 0.0);
    }

    void sectionModelRebuildsForAnotherDocumentOnly()
    {
        PgaPhaseWiseModel model;
        // Without a document: the carry heading over three empty panels.
        QCOMPARE(model.roleKey(), QStringLiteral("carry"));
        QCOMPARE(model.spec().size(), 3);
        QVERIFY(model.spec().first().toMap().value("empty").toBool());

        QSignalSpy changed(&model, &PgaPhaseWiseModel::changed);
        // Kept in a variable because the two calls below must pass the very same object: the
        // second must neither rebuild nor signal, so the count stays at 1.
        const auto carry = std::make_shared<const PGADetailsModel>(parsed(phasedDocument("carry")));
        model.setDocument({ carry });
        model.setDocument({ carry });
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.subtitle(), QStringLiteral("Carry layout \u00B7 farm, fights, late-game closer"));
        QCOMPARE(model.spec().first().toMap().value("title").toString(), QStringLiteral("Laning"));
        QVERIFY(!model.spec().first().toMap().value("empty").toBool());

        // Equal content, another document: built again.
        model.setDocument({ std::make_shared<const PGADetailsModel>(parsed(phasedDocument("carry"))) });
        QCOMPARE(changed.size(), 2);
        model.setDocument({ std::make_shared<const PGADetailsModel>(parsed(phasedDocument("pos 4"))) });
        QCOMPARE(changed.size(), 3);
        QCOMPARE(model.roleKey(), QStringLiteral("soft_support"));
        QCOMPARE(
            model.spec().first().toMap().value("title").toString(), QStringLiteral("Laning \u00B7 Setup & pressure"));
    }
};

// Runs with a QCoreApplication and no window system. The moc output is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPgaPhaseFrame)
#include "tst_pga_phase_frame.moc"
