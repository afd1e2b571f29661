/*
 * Checks that the phase records decoded from a match document and the view built from the same
 * document agree on the player's role, and that fixture documents hold the keys listed in
 * keysRead. Bytes go through decodePGADetails to a model, then along two paths: phaseOf and
 * readStats look at the records, and PhaseRoleViews::build gives the panels. Positions in kRoles
 * and kPhases serve as numbers on both paths. One test makes tiny documents in memory; the others
 * read files from places named by macros, and a file that cannot be opened aborts the whole run.
 */
#include "core/utils/json.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "presentation/screens/pga_detail/phase_views/phase_role_views.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QFile>
#include <QTest>

#include <set>

using namespace quorvalis;

namespace {

// The order is part of the checks: a role's position here is compared with index() of the decoded
// stats, so it must match the order of that type's alternatives. An offlane record, for instance,
// must report index 2.
const QStringList kRoles { QStringLiteral("carry"), QStringLiteral("mid"), QStringLiteral("offlane"),
    QStringLiteral("soft_support"), QStringLiteral("hard_support") };

// Positions 0, 1 and 2 also select the key sets in keysRead, so this order and the order of the
// three sets under each role must change together.
const pga::Phase kPhases[] = { pga::Phase::Laning, pga::Phase::MidGame, pga::Phase::LateGame };

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing file %s", qPrintable(path));
    return file.readAll();
}

QByteArray generated(const QString &name)
{
    return readFile(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/") + name);
}

// Returns a reference into the model, so the model must outlive whatever the caller binds it to. A
// phase other than Laning and MidGame ends up at the late one.
const PhaseData &phaseOf(const PGADetailsModel &model, pga::Phase phase)
{
    const PhaseWiseStatsModel &phases = model.phase_wise_stats;
    return phase == pga::Phase::Laning ? phases.laning
        : phase == pga::Phase::MidGame ? phases.mid_game
                                       : phases.late_game;
}

// What the phase's record read, as written back, without the descriptions.
Json readStats(const PGADetailsModel &model, pga::Phase phase)
{
    const PhaseData &data = phaseOf(model, phase);
    return data.stats ? pga::phaseStatsToJson(*data.stats, phase) : Json::object();
}

// The keys each role's panels read, phase by phase (a hard support's shrine
// times are left out: no shrine taken reads the same as none recorded).
const std::map<QString, std::array<std::set<std::string>, 3>> &keysRead()
{
    // Built once, on first use. The three sets under a role follow kPhases, so index 1 under "mid"
    // is the 10 to 30 minute phase. buyback_readiness stands in the late set of each role, and
    // verifyFull relies on that when it indexes into it.
    static const std::map<QString, std::array<std::set<std::string>, 3>> keys {
        { QStringLiteral("carry"),
            { { { "lane_result", "gold_diff", "networth_diff", "gpm_diff", "lh_10", "denies_10", "networth_10",
                    "deaths_10" },
                { "gpm_diff", "building_damage_10_30", "deaths_10_30", "team_kills_participation", "farming_velocity",
                    "death_situation" },
                { "teamfight_impact", "hero_damage_dealt", "objective_focus", "post_aegis_objective",
                    "buyback_readiness" } } } },
        { QStringLiteral("mid"),
            { { { "lane_result", "last_hits_at_10", "denies_at_10", "hero_damage_0_10", "level_at_10",
                    "gold_diff_vs_opponent", "xp_diff_vs_opponent", "kills_at_10", "deaths_at_10", "assists_0_10",
                    "networth_0_10", "tower_damage_0_10", "runes_secured_0_10" },
                { "kill_participation", "kills_10_30", "deaths_10_30", "assists_10_30", "teamfight_participation",
                    "gpm_diff_vs_opponent", "hero_damage_10_30", "tower_damage_10_30", "runes_secured_10_30",
                    "last_hits_10_30", "networth_10_30" },
                { "total_hero_damage_30_plus", "teamfight_damage", "tower_damage_30_plus", "objective_damage",
                    "kills_30_plus", "deaths_30_plus", "assists_30_plus", "last_hits_30_plus", "networth_30_plus",
                    "buyback_readiness" } } } },
        { QStringLiteral("offlane"),
            { { { "lane_result", "last_hits_at_10", "denies_at_10", "hero_damage_0_10", "level_at_10",
                    "enemy_carry_cs_at_10", "enemy_carry_nw_at_10", "networth_0_10", "kills_at_10", "deaths_at_10",
                    "assists_0_10" },
                { "kill_participation", "kills_10_30", "deaths_10_30", "assists_10_30", "teamfight_participation",
                    "cc_duration_dealt", "damage_taken_10_30", "hero_damage_10_30", "last_hits_10_30", "networth_10_30",
                    "tower_damage_10_30" },
                { "tower_damage_30_plus", "last_hits_30_plus", "damage_taken_30_plus", "hero_damage_30_plus",
                    "kills_30_plus", "deaths_30_plus", "assists_30_plus", "teamfight_participation", "networth_30_plus",
                    "cc_duration_dealt", "buyback_readiness" } } } },
        { QStringLiteral("soft_support"),
            { { { "lane_result", "hero_damage_0_10", "last_hits_0_10", "camps_stacked_0_10", "kills_at_10",
                    "deaths_at_10", "assists_at_10", "obs_placed_0_10", "sen_placed_0_10", "dewarded_0_10",
                    "smoke_used_0_10", "wisdom_runes_secured" },
                { "kill_participation", "teamfight_participation", "kills_10_30", "deaths_10_30", "assists_10_30",
                    "obs_placed_10_30", "sen_placed_10_30", "dewarded_10_30", "smoke_used_10_30",
                    "wisdom_runes_secured", "save_items_on_allies" },
                { "kill_participation", "teamfight_participation", "kills_30_plus", "deaths_30_plus", "assists_30_plus",
                    "obs_placed_30_plus", "sen_placed_30_plus", "dewarded_30_plus", "wisdom_runes_secured",
                    "buyback_readiness" } } } },
        { QStringLiteral("hard_support"),
            { { { "lane_result", "KDA_info", "wards_information", "camps_stacked", "damage_and_healing",
                    "last_hits_0_10" },
                { "KDA_info", "wards_information", "camps_stacked", "damage_and_healing", "teamfight_participation",
                    "last_hits_10_30" },
                { "KDA_info", "wards_information", "camps_stacked", "damage_and_healing", "teamfight_participation",
                    "last_hits_30_plus", "buyback_readiness" } } } },
    };
    return keys;
}

// A document whose phases each hold one value, under the position.
QByteArray documentAt(const QString &position)
{
    Json document = Json::object();
    document["hero_specific_info"]["position"] = toStdString(position);
    // The phases get the same lane_result, even the later two whose panels do not read that key,
    // because one value is enough to make a phase count as recorded.
    for (const char *phase : { "0-10_min", "10-30_min", "30+_min" })
        document["phase_wise_stats"][phase]["lane_result"] = "won";
    return toCompactJson(document);
}

// Every phase of the document carries its role's record, holding every key the
// role's panels read with believable values, and the role's view shows three
// panels of its own.
void verifyFull(const PGADetailsModel &model, const QString &role)
{
    // indexOf gives -1 for a role that is not in kRoles. A failed QVERIFY returns from this helper
    // alone, so a caller that carries on afterwards has to ask QTest::currentTestFailed().
    const int index = int(kRoles.indexOf(role));
    QVERIFY(index >= 0);
    for (int n = 0; n < 3; ++n) {
        const PhaseData &phase = phaseOf(model, kPhases[n]);
        QVERIFY2(!phase.empty && phase.stats, pga::phaseKeyText(kPhases[n]));
        QCOMPARE(int(phase.stats->index()), index);
        const Json stats = readStats(model, kPhases[n]);
        for (const std::string &key : keysRead().at(role)[size_t(n)])
            QVERIFY2(stats.contains(key), (key + " missing in " + pga::phaseKeyText(kPhases[n])).c_str());
        // Roles name their shares differently, so each name is checked just where the phase has
        // it. Values are percentages with both ends allowed: 100 passes and 100.1 fails.
        for (const char *share :
            { "kill_participation", "teamfight_participation", "team_kills_participation", "teamfight_impact" }) {
            if (stats.contains(share))
                QVERIFY2(stats[share].get<double>() >= 0 && stats[share].get<double>() <= 100, share);
        }
    }
    // Late deaths are after 30:00 and inside the match.
    const Json late = readStats(model, pga::Phase::LateGame);
    // late is const, so indexing cannot add a missing key; the loop above has already confirmed
    // buyback_readiness for the late phase. The reference points into late, which stays alive to
    // the end of the function.
    const Json &logs = late["buyback_readiness"]["death_logs"];
    // With no entries the loop below would check nothing and still pass.
    QVERIFY(!logs.empty());
    for (const Json &log : logs) {
        QVERIFY(log["death_time"].get<qint64>() >= 1800);
        QVERIFY(log["death_time"].get<qint64>() <= model.general_match_info.duration_seconds);
    }
    const PhaseViewSpec spec = PhaseRoleViews::build(model);
    QCOMPARE(spec.role, role);
    QCOMPARE(spec.panels.size(), 3);
    for (const PhasePanel &panel : spec.panels)
        QVERIFY2(!panel.empty, qPrintable(panel.kicker));
}

} // namespace

class TestPgaPhaseData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every spelling of a role gives the view and the phase records the same
    // role, so a view never finds another role's records in a position it
    // chose itself.
    void roleChoiceAgrees_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("role");
        // Adds one row per spelling, all expecting the same role. The quotes in the row name keep
        // the empty string and the padded spellings recognisable in the test log.
        const auto rows = [](const char *role, std::initializer_list<const char *> positions) {
            for (const char *position : positions)
                QTest::addRow("'%s'", position) << QString::fromUtf8(position) << QString::fromUtf8(role);
        };
        // The padded upper-case spelling shows that surrounding spaces and letter case do not
        // matter, and the empty string shows that a blank position is treated as carry.
        rows("carry", { "carry", "1", "pos1", "pos 1", "safelane", "safe core", "safecore", " CARRY ", "" });
        rows("mid", { "mid", "2", "pos2", "pos 2", "mid core", "midcore", "Mid Core" });
        rows("offlane", { "offlane", "3", "pos3", "pos 3", "off", "offlane core", "offlanecore", "OffLane" });
        rows("soft_support",
            { "soft_support", "soft support", "softsupport", "4", "pos4", "pos 4", "offlane support", "offlanesupport",
                "\tSoft Support " });
        rows("hard_support",
            { "hard_support", "hard support", "hardsupport", "5", "pos5", "pos 5", "safe support", "safesupport",
                "Hard Support" });
        // Words no role lists fall back to carry on both sides.
        rows("carry", { "support", "soft-support", "pos 6", "jungle" });
    }

    void roleChoiceAgrees()
    {
        QFETCH(QString, position);
        QFETCH(QString, role);
        // The two sides are asked separately: normalizeRole is called directly, while the decoder
        // gets the raw spelling inside a document. For "pos 4" the first must say soft_support and
        // the second must produce a record with index 3 in each phase.
        QCOMPARE(PgaV3Format::normalizeRole(position), role);
        const PGADecodeResult result = decodePGADetails(documentAt(position));
        QVERIFY2(result.ok(), qPrintable(result.typeError));
        for (const pga::Phase phase : kPhases) {
            const PhaseData &data = phaseOf(*result.document, phase);
            QVERIFY(data.stats);
            QCOMPARE(int(data.stats->index()), int(kRoles.indexOf(role)));
        }
        const PhaseViewSpec spec = PhaseRoleViews::build(*result.document);
        QCOMPARE(spec.role, role);
        QCOMPARE(spec.panels.size(), 3);
        for (const PhasePanel &panel : spec.panels)
            QVERIFY2(!panel.empty, qPrintable(panel.kicker));
    }

    // The generated role documents, and the soft supports recorded under other
    // spellings, give their views full phases.
    void generatedDocumentsAreFull_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        for (const QString &role : kRoles)
            QTest::newRow(qPrintable(role)) << QStringLiteral("role_%1_finished.json").arg(role) << role;
        for (const char *spelling : { "soft_support", "4", "pos_4" })
            QTest::addRow("support recorded as %s", spelling)
                << QStringLiteral("edge_support_%1.json").arg(QString::fromUtf8(spelling)) << "soft_support";
        QTest::newRow("same-second deaths") << "edge_same_second_deaths.json"
                                            << "carry";
    }

    void generatedDocumentsAreFull()
    {
        QFETCH(QString, name);
        QFETCH(QString, role);
        const PGADecodeResult result = decodePGADetails(generated(name));
        QVERIFY2(result.ok(), qPrintable(result.typeError));
        verifyFull(*result.document, role);
    }

    // The edge documents read as the rule each one shows.
    void edgeDocuments()
    {
        // The failure path is qFatal because a failing QVERIFY does a plain return, which a lambda
        // with a result cannot use. Handing back the document pointer keeps the model alive after
        // result is gone.
        const auto load = [](const char *name) {
            const PGADecodeResult result = decodePGADetails(generated(QString::fromUtf8(name)));
            if (!result.ok())
                qFatal("%s does not read: %s", name, qPrintable(result.typeError));
            return result.document;
        };
        {
            // Over before thirty minutes: the late phase is empty, the others
            // are full, and the view draws the late panel's empty line.
            const auto model = load("edge_short_match.json");
            // Between 600 and 1800 seconds the match reached the second phase but not the third,
            // so exactly one phase should be empty.
            QVERIFY(model->general_match_info.duration_seconds > 600);
            QVERIFY(model->general_match_info.duration_seconds < 1800);
            QVERIFY(model->phase_wise_stats.late_game.empty);
            QVERIFY(!model->phase_wise_stats.late_game.stats);
            const PhaseViewSpec spec = PhaseRoleViews::build(*model);
            QCOMPARE(spec.role, QStringLiteral("offlane"));
            QCOMPARE(spec.panels.size(), 3);
            QVERIFY(!spec.panels[0].empty && !spec.panels[1].empty);
            QVERIFY(spec.panels[2].empty);
            QCOMPARE(spec.panels[2].emptyLine, QString::fromUtf8("Late game · Match ended before this phase"));
        }
        {
            // The backend's empty marker in the middle of a long match.
            const auto model = load("edge_empty_phase.json");
            // The match lasted to 30 minutes or beyond, so its length cannot explain the missing
            // middle phase. That phase must be judged by its own record, and the phases on either
            // side must stay filled.
            QVERIFY(model->general_match_info.duration_seconds >= 1800);
            QVERIFY(model->phase_wise_stats.mid_game.empty);
            QVERIFY(!model->phase_wise_stats.laning.empty && !model->phase_wise_stats.late_game.empty);
            const PhaseViewSpec spec = PhaseRoleViews::build(*model);
            QCOMPARE(spec.role, QStringLiteral("mid"));
            QVERIFY(!spec.panels[0].empty && spec.panels[1].empty && !spec.panels[2].empty);
            QCOMPARE(spec.panels[1].emptyLine, QString::fromUtf8("Mid game · Match ended before this phase"));
        }
        {
            // Two deaths at one second, kept as two entries in log order.
            const auto model = load("edge_same_second_deaths.json");
            // This has to be a copy: readStats returns a temporary that is gone at the end of the
            // statement, and a reference into it would dangle.
            const Json logs = readStats(*model, pga::Phase::LateGame)["buyback_readiness"]["death_logs"];
            std::vector<qint64> times;
            for (const Json &log : logs)
                times.push_back(log["death_time"].get<qint64>());
            // The times are 31:00, 45:00 twice and 59:30 in a match of 60:00. Comparing vectors
            // checks order and count together, so merging the two deaths at 2700 would fail.
            QCOMPARE(times, (std::vector<qint64> { 1860, 2700, 2700, 3570 }));
            QCOMPARE(model->general_match_info.duration_seconds, 3600);
        }
    }

    // The sample player's history holds a run of five finished matches, one
    // per role, side by side (so stepping to the next match walks all five),
    // and each one's analysis fills its role's three panels.
    void sampleHistoryWalksEveryRole()
    {
        const std::optional<Json> history = parseJson(readFile(QStringLiteral(QUORVALIS_SAMPLE_HISTORY)));
        QVERIFY(history && (*history)["matches"].is_array());
        const Json &matches = (*history)["matches"];
        // Gives a null pointer when the document does not decode or its analysis is pending or
        // failed, which the search treats as not finished. A match with no file at all still ends
        // the run, inside readFile.
        const auto documentOf = [](const Json &match) -> std::shared_ptr<const PGADetailsModel> {
            const QString id = QString::fromStdString(match["match_id"].get<std::string>());
            const PGADecodeResult result
                = decodePGADetails(readFile(QStringLiteral(QUORVALIS_PGA_SAMPLE_DIR "/") + id + ".json"));
            return result.ok() && !result.document->isPendingOrFailed() ? result.document : nullptr;
        };
        int runs = 0;
        // Slides a window of five over the list. Adding to start avoids subtracting from the
        // unsigned size, which would wrap around for fewer than five matches. With seven matches
        // the windows start at 0, 1 and 2.
        for (size_t start = 0; start + 5 <= matches.size(); ++start) {
            std::set<std::string> roles;
            bool finished = true;
            for (size_t n = start; n < start + 5; ++n) {
                roles.insert(matches[n]["role"].get<std::string>());
                finished = finished && documentOf(matches[n]) != nullptr;
            }
            // A set drops repeats, so five entries mean five different roles. The names themselves
            // are checked later, when verifyFull looks them up in kRoles.
            if (roles.size() < 5 || !finished)
                continue;
            ++runs;
            for (size_t n = start; n < start + 5; ++n) {
                const auto model = documentOf(matches[n]);
                verifyFull(*model, QString::fromStdString(matches[n]["role"].get<std::string>()));
                // A failure inside verifyFull does not leave this function, so it is picked up
                // here, which also puts the match id in the report.
                if (QTest::currentTestFailed())
                    QFAIL(matches[n]["match_id"].get<std::string>().c_str());
            }
            break;
        }
        QVERIFY2(runs == 1, "no five adjacent finished matches of the five roles");
    }
};

QTEST_GUILESS_MAIN(TestPgaPhaseData)
#include "tst_pga_phase_data.moc"
