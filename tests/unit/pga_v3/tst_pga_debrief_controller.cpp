// The debrief tab's readings of a document: the header's texts, the match
// facts, the hero strip's figures and the score order, the headline over the
// phase scores, and the controller over a real analysis provider (only the
// tab's own match is ever shown) with its clipboard seam.

#include "core/utils/icon_helpers.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "support/scripted_pga_repository.h"
#include "support/task_probe.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace quorvalis;

namespace {

// Only the score is set and the rest of the AiPhase keeps its defaults, since the headline rows
// vary nothing else about a phase.
AiPhase phase(double score)
{
    AiPhase p;
    p.score = score;
    return p;
}

// The common starting point: a won Radiant carry game that ended 38 to 27. Tests change a field or
// two of their own copy, so a new value here shifts expectations in several of them. The rank 52
// and the hero id 1 must stay in step with the tables served by initTestCase, which hold just
// those two entries.
PGADetailsModel baseDocument()
{
    PGADetailsModel d;
    d.general_match_info.match_id = 7712345671;
    d.general_match_info.radiant_score = 38;
    d.general_match_info.dire_score = 27;
    d.general_match_info.duration_display = QStringLiteral("43:00");
    d.general_match_info.lobby_type = QStringLiteral("ranked");
    d.general_match_info.game_mode = QStringLiteral("all_pick");
    d.general_match_info.comparison_rank = 52;
    d.hero_specific_info.hero = QStringLiteral("Anti-Mage");
    d.hero_specific_info.hero_id = 1;
    d.hero_specific_info.position = QStringLiteral("carry");
    d.hero_specific_info.player_team = QStringLiteral("Radiant");
    d.hero_specific_info.result = QStringLiteral("won");
    d.hero_specific_info.player_kills = 9;
    d.hero_specific_info.player_deaths = 3;
    d.hero_specific_info.player_assists = 7;
    d.hero_specific_info.start_time = 1741203660;
    d.summary.text = QStringLiteral("Your farm carried the game.");
    return d;
}

// Returns the document as shared and const, the form the scripted repository hands out. Only the
// match id and the hero name differ from baseDocument; hero_id stays 1, so tests tell two held
// documents apart by name or match id and not by icon.
std::shared_ptr<const PGADetailsModel> held(qint64 matchId, const QString &hero)
{
    auto d = std::make_shared<PGADetailsModel>(baseDocument());
    d->general_match_info.match_id = matchId;
    d->hero_specific_info.hero = hero;
    return d;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The view tests call the controller's static functions on a plain
// document; only the last two build a controller object.
class TestPgaDebriefController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Stands in for the asset files with two one-entry tables, so the expected labels don't
        // depend on the shipped data. It has to be installed before the initialize calls below,
        // which load through it. Rank 52 gives the "VS LEGEND 2" title, and any hero id but 1 is
        // missing from the table.
        setIconAssetReader([](const QString &asset) -> QByteArray {
            if (asset == QLatin1String(RankIconHelper::kAsset))
                return R"({"rankNameMap": {"52": "Legend 2"}})";
            if (asset == QLatin1String(HeroIconHelper::kAsset))
                return R"([{"hero_id": 1, "hero_name": "Anti-Mage", "hero_icon_path": "assets/heroes/am.png"}])";
            // Any asset other than the two tables fails loudly instead of returning empty bytes
            // that could pass for an empty table.
            throw std::runtime_error("no such asset");
        });
        test::runUntilDone(RankIconHelper::initialize());
        test::runUntilDone(HeroIconHelper::initialize());
        // When a check fails here Qt Test skips the test functions, so a table that did not load
        // shows up as this failure and not as a string of wrong labels later.
        QVERIFY(RankIconHelper::isLoaded());
        QVERIFY(HeroIconHelper::isLoaded());
    }

    void cleanupTestCase()
    {
        // The tables and the reader are held outside this object, so they are put back explicitly.
        // The empty function replaces the lambda installed by initTestCase.
        RankIconHelper::reset();
        HeroIconHelper::reset();
        setIconAssetReader({});
    }

    // Reads the unchanged base document once in full; headerTexts then covers the variations one
    // field at a time.
    void readsTheHeroPanelOfAWonRadiantGame()
    {
        const PgaDebriefHeroView view = PgaDebriefController::viewOf(baseDocument());
        QCOMPARE(view.coachStatus, QStringLiteral("Finished analyzing 43:00 of replay"));
        // The base document has neither a defining statement nor any phase scores, so the headline
        // falls back to the phrase for a win.
        QCOMPARE(view.headline, QStringLiteral("You controlled the tempo through every phase and closed the deal."));
        QCOMPARE(view.evidence, QStringLiteral("Your farm carried the game."));
        QCOMPARE(view.durationLabel, QStringLiteral("43:00"));
        // The hyphen separates words as a blank would: "Anti-Mage" gives A and M.
        QCOMPARE(view.heroInitials, QStringLiteral("AM"));
        // The table holds the bare path "assets/heroes/am.png"; the view adds the qrc:/ prefix
        // that makes it loadable as a Qt resource.
        QCOMPARE(view.heroIconUrl, QStringLiteral("qrc:/assets/heroes/am.png"));
        QCOMPARE(view.roleLabel, QStringLiteral("CARRY"));
        QVERIFY(view.isWin);
        QVERIFY(view.radiantTeam);
        QCOMPARE(view.ownScore, 38);
        QCOMPARE(view.enemyScore, 27);
        QCOMPARE(view.benchmarkTitle, QStringLiteral("VS LEGEND 2"));
        // The outer parentheses are needed: QCOMPARE is a macro, and without them the commas
        // inside the braces would split the lists into extra arguments.
        QCOMPARE((QList<qint64> { view.kills, view.deaths, view.assists }), (QList<qint64> { 9, 3, 7 }));
    }

    // Each row names one field, the text to put in it and the text the view should then show. The
    // field name picks both the document member to change and the view member to read, so a new
    // name needs a branch in both chains of headerTexts.
    void headerTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // Nothing between the two halves, the blanks kept.
        QTest::addRow("no duration") << "duration"
                                     << ""
                                     << "Finished analyzing  of replay";
        QTest::addRow("team in lower case reads as Radiant") << "team"
                                                             << "radiant"
                                                             << "radiant 38:27";
        QTest::addRow("team with blanks reads as Radiant") << "team"
                                                           << " Radiant "
                                                           << "radiant 38:27";
        // The player's own team comes first. The base scores are Radiant 38 and Dire 27, so a Dire
        // player reads 27:38.
        QTest::addRow("Dire puts the Dire score first") << "team"
                                                        << "Dire"
                                                        << "dire 27:38";
        // Only a recognised Radiant text counts as Radiant; everything else, the empty text
        // included, takes the Dire side and its score order.
        QTest::addRow("no team text is Dire") << "team"
                                              << ""
                                              << "dire 27:38";
        // The expected label comes from actual_position, which headerTexts sets to "hard support"
        // on every row. It shows here alone because the other rows carry a position of their own.
        QTest::addRow("actual position when position is empty") << "position"
                                                                << ""
                                                                << "HARD SUPPORT";
        // The underscore of the key becomes a blank before the text is put in capitals.
        QTest::addRow("soft support key") << "position"
                                          << "soft_support"
                                          << "SOFT SUPPORT";
        // A numbered position is translated to its role name; capitals alone would give "POS 2".
        QTest::addRow("pos 2") << "position"
                               << "pos 2"
                               << "MID";
        // 9999 is not in the rank table, so the title falls back to a general word and does not
        // show the bare number.
        QTest::addRow("unknown rank") << "rank"
                                      << "9999"
                                      << "VS BENCHMARK";
        QTest::addRow("hero id 0 tries no asset") << "heroId"
                                                  << "0"
                                                  << "";
        // The hero table is loaded but has no entry for 77. The URL stays empty, so no path is
        // made up for an unknown hero.
        QTest::addRow("hero missing from the table") << "heroId"
                                                     << "77"
                                                     << "";
        // The result is compared without regard to case.
        QTest::addRow("result Won in capitals") << "result"
                                                << "WON"
                                                << "VICTORY";
        QTest::addRow("result lost") << "result"
                                     << "lost"
                                     << "DEFEAT";
    }

    // Applies one change to a fresh base document, builds the view and folds the matching part of
    // it into a single text to compare. A field name that no branch knows would leave got empty,
    // and a row that expects an empty text would then pass without testing anything.
    void headerTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        PGADetailsModel d = baseDocument();
        // Set to something different from the base position "carry", so the role label shows which
        // of the two fields it was read from.
        d.hero_specific_info.actual_position = QStringLiteral("hard support");
        if (field == u"duration")
            d.general_match_info.duration_display = value;
        else if (field == u"team")
            d.hero_specific_info.player_team = value;
        else if (field == u"position")
            d.hero_specific_info.position = value;
        else if (field == u"rank")
            d.general_match_info.comparison_rank = value.toLongLong();
        else if (field == u"heroId")
            d.hero_specific_info.hero_id = value.toLongLong();
        else if (field == u"result")
            d.hero_specific_info.result = value;
        const PgaDebriefHeroView view = PgaDebriefController::viewOf(d);
        QString got;
        if (field == u"duration")
            got = view.coachStatus;
        else if (field == u"team")
            got = QStringLiteral("%1 %2:%3")
                      .arg(view.radiantTeam ? u"radiant" : u"dire")
                      .arg(view.ownScore)
                      .arg(view.enemyScore);
        else if (field == u"position")
            got = view.roleLabel;
        else if (field == u"rank")
            got = view.benchmarkTitle;
        else if (field == u"heroId")
            got = view.heroIconUrl;
        else if (field == u"result")
            got = view.isWin ? QStringLiteral("VICTORY") : QStringLiteral("DEFEAT");
        QCOMPARE(got, expected);
    }

    // The scores fill the laning, mid game and late game slots in that order, at most three to a
    // row. The empty text in most rows is the defining statement, which would otherwise take the
    // place of any phrase.
    void headlineOverThePhaseScores_data()
    {
        QTest::addColumn<QList<double>>("scores");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");

        // The phrases are spelled out here and not taken from the rules under test, so a change of
        // wording has to be made in both places on purpose.
        const QString won = QStringLiteral("You controlled the tempo through every phase and closed the deal.");
        const QString lost
            = QStringLiteral("The laning traded even. The mid game was where the match turned against you.");
        const QString fade = QStringLiteral("You opened strong. Then you lost the rhythm and the game slipped.");
        const QString comeback = QStringLiteral("You started slow. Then you found the shape and closed the match.");
        QTest::addRow("no phases, won") << QList<double> {} << "won"
                                        << "" << won;
        QTest::addRow("no phases, lost") << QList<double> {} << "lost"
                                         << "" << lost;
        // The limit is strict. 8.0 - 6.5 is exactly 1.5, with no rounding in binary, and still
        // counts as level; the next row drops by about 1.6 and becomes a fade.
        QTest::addRow("gap of exactly 1.5 is no story") << QList<double> { 8.0, 6.5 } << "lost"
                                                        << "" << lost;
        QTest::addRow("fade in a loss") << QList<double> { 8.0, 6.4 } << "lost"
                                        << "" << fade;
        // The same drop as in the row above, but telling of a lost game would contradict the win,
        // so the phrase for the result is used.
        QTest::addRow("fade in a win tells the win") << QList<double> { 8.0, 6.4 } << "won"
                                                     << "" << won;
        // The 0.0 is skipped, so the comparison runs from 5.0 to 7.0, a rise of 2.0 that passes
        // the limit. Were zero taken as the opening score, the rise would be 7.0.
        QTest::addRow("zero scores ignored, comeback in a win") << QList<double> { 0.0, 5.0, 7.0 } << "won"
                                                                << "" << comeback;
        QTest::addRow("comeback in a loss tells the loss") << QList<double> { 0.0, 5.0, 7.0 } << "lost"
                                                           << "" << lost;
        // A drop of 6.0 in a loss would give the fade phrase, yet the document's own statement
        // comes first and is shown word for word, whatever the result says.
        QTest::addRow("defining statement wins") << QList<double> { 8.0, 2.0 } << "lost"
                                                 << "Your wards won it."
                                                 << "Your wards won it.";
    }

    void headlineOverThePhaseScores()
    {
        QFETCH(QList<double>, scores);
        QFETCH(QString, result);
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        PGADetailsModel d = baseDocument();
        d.hero_specific_info.result = result;
        d.summary.defining_statement = statement;
        // The phases are separate optional members, so this array of pointers lets a row fill them
        // by index. It has three entries, which is why a row may hold no more than three scores.
        std::optional<AiPhase> *phaseSlots[]
            = { &d.ai_phase_analysis.laning, &d.ai_phase_analysis.mid_game, &d.ai_phase_analysis.late_game };
        for (int i = 0; i < scores.size(); ++i)
            *phaseSlots[i] = phase(scores[i]);
        const PgaDebriefHeroView view = PgaDebriefController::viewOf(d);
        QCOMPARE(view.headline, expected);
        // A phase counts once it is present, whatever its score. The row 0.0, 5.0, 7.0 gives a
        // count of 3 although the headline passes over the zero.
        QCOMPARE(view.phaseCount, scores.size());
    }

    // A reply's megabyte of headline or evidence is cut, as the takes' texts
    // are, so the header never lays out a megabyte.
    void hugeHeaderTextsAreCut()
    {
        PGADetailsModel d = baseDocument();
        // 1,048,576 letters without a single blank, so the cut cannot depend on finding the end of
        // a word.
        d.summary.defining_statement = QString(1 << 20, u'w');
        d.summary.text = QStringLiteral("word ").repeated(200000);
        const PgaDebriefHeroView view = PgaDebriefController::viewOf(d);
        // The limit is 600 characters plus one for the ellipsis, and 1200 plus one for the
        // evidence below. The checks use "at most" so that a cut may also fall a little earlier.
        QVERIFY2(view.headline.size() <= 601, qPrintable(QString::number(view.headline.size())));
        QVERIFY(view.headline.endsWith(u'…'));
        QVERIFY2(view.evidence.size() <= 1201, qPrintable(QString::number(view.evidence.size())));
        QVERIFY(view.evidence.startsWith(QStringLiteral("word word")));
    }

    // The expected lists hold one line per chip, in the order shown, written as matchFacts formats
    // them: "LABEL=value", then "copy" and "mono" where those flags are set.
    void matchFacts_data()
    {
        QTest::addColumn<qint64>("matchId");
        QTest::addColumn<qint64>("startTime");
        QTest::addColumn<QString>("lobbyType");
        QTest::addColumn<QString>("gameMode");
        QTest::addColumn<QStringList>("expected");

        // 1741203660 is 19:41 on 5 March 2025 in UTC, so the expected text is a UTC reading. Lobby
        // and mode share one chip, joined by a comma.
        QTest::addRow("all three") << qint64(7712345671) << qint64(1741203660) << "ranked"
                                   << "all_pick"
                                   << QStringList { "MATCH ID=7712345671 copy mono", "PLAYED AT=5 Mar 2025, 07:41 PM",
                                          "GAME MODE=RANKED, ALL PICK" };
        // An id or start time of 0 means there is no value, and with both mode texts empty as well
        // the list has no chips at all.
        QTest::addRow("missing values hide their chips") << qint64(0) << qint64(0) << ""
                                                         << "" << QStringList {};
        QTest::addRow("game mode alone") << qint64(0) << qint64(0) << ""
                                         << "captains_mode" << QStringList { "GAME MODE=CAPTAINS MODE" };
        // No calendar reaches it: the chip is left out rather than the view
        // failing.
        QTest::addRow("start time beyond any calendar") << qint64(0) << std::numeric_limits<qint64>::max() << "turbo"
                                                        << "" << QStringList { "GAME MODE=TURBO" };
        // The smallest start time that still gives a chip: 0 is treated as missing, 1 is not. The
        // negative match id gives no chip either.
        QTest::addRow("first second of 1970") << qint64(-5) << qint64(1) << ""
                                              << "" << QStringList { "PLAYED AT=1 Jan 1970, 12:00 AM" };
    }

    // Starts from an empty document and not from baseDocument, so every chip found comes from the
    // four values of the row.
    void matchFacts()
    {
        QFETCH(qint64, matchId);
        QFETCH(qint64, startTime);
        QFETCH(QString, lobbyType);
        QFETCH(QString, gameMode);
        QFETCH(QStringList, expected);
        PGADetailsModel d;
        d.general_match_info.match_id = matchId;
        d.hero_specific_info.start_time = startTime;
        d.general_match_info.lobby_type = lobbyType;
        d.general_match_info.game_mode = gameMode;
        QStringList got;
        for (const PgaDebriefMetaChip &chip : PgaDebriefController::metaChipsOf(d)) {
            QString line = chip.label + u'=' + chip.value;
            if (chip.copyValue) {
                // What gets copied must be the text the player sees. The value is optional, so it
                // is read only after the check above.
                QCOMPARE(*chip.copyValue, chip.value);
                line += QStringLiteral(" copy");
            }
            if (chip.mono)
                line += QStringLiteral(" mono");
            got << line;
        }
        // Comparing whole lists also fixes the order of the chips and catches an extra one.
        QCOMPARE(got, expected);
    }

    void showsOnlyItsOwnMatchAndFollowsTheProvider()
    {
        // The documents are stored under the match id as text, the same text the loads below ask
        // for.
        auto repository = std::make_shared<test::ScriptedPgaRepository>();
        repository->documents.insert(QStringLiteral("101"), held(101, QStringLiteral("Anti-Mage")));
        repository->documents.insert(QStringLiteral("202"), held(202, QStringLiteral("Queen of Pain")));
        // The factory ignores its two arguments and returns the one scripted repository each time.
        // The lambda holds its own shared pointer, so the repository lives as long as the provider
        // needs it.
        PGADetailProvider provider { PGADetailProvider::Dependencies {
            [repository](const QString &, const QString &) { return repository; }, nullptr, nullptr } };
        // Comes before the first load, since the loads below pass provider.steamId() back as the
        // player to fetch for.
        provider.updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));

        // The controller is given a plain pointer to the provider. The provider is declared first
        // and so is destroyed last, which keeps that pointer valid; keep this order.
        PgaDebriefController controller({ &provider, {} });
        // Attached before the match id is set, so the count of 0 further down also shows that
        // choosing a match with no document announces nothing.
        QSignalSpy viewChanged(&controller, &PgaDebriefController::viewChanged);
        controller.setMatchId(QStringLiteral("202"));
        QVERIFY(!controller.hasDocument());

        // Another match becomes the provider's current document: not ours.
        test::runUntilDone(provider.loadPGADetails(QStringLiteral("101"), provider.steamId()));
        QVERIFY(!controller.hasDocument());
        QCOMPARE(viewChanged.count(), 0);

        test::runUntilDone(provider.loadPGADetails(QStringLiteral("202"), provider.steamId()));
        QVERIFY(controller.hasDocument());
        QCOMPARE(controller.heroName(), QStringLiteral("Queen of Pain"));
        // One load gives exactly one signal; a second would make the bound view read everything
        // again for nothing.
        QCOMPARE(viewChanged.count(), 1);

        // A later load of the other match leaves ours in place, unchanged.
        test::runUntilDone(provider.loadPGADetails(QStringLiteral("101"), provider.steamId()));
        QCOMPARE(controller.heroName(), QStringLiteral("Queen of Pain"));
        QCOMPARE(viewChanged.count(), 1);

        // Switching the match shows its document at once, without another load, because the
        // provider has already fetched 101.
        controller.setMatchId(QStringLiteral("101"));
        QCOMPARE(controller.heroName(), QStringLiteral("Anti-Mage"));
        // The chips reach the view as a list of maps. The match id comes first, as in matchFacts,
        // and these keys are the names the view reads, so renaming one breaks it without a compile
        // error.
        const QVariantMap chip = controller.metaChips().first().toMap();
        QCOMPARE(chip.value(QStringLiteral("label")).toString(), QStringLiteral("MATCH ID"));
        QCOMPARE(chip.value(QStringLiteral("copyValue")).toString(), QStringLiteral("101"));
        QVERIFY(chip.value(QStringLiteral("copyable")).toBool());
    }

    // No provider is passed, since copying does not touch the document. The result of copy() is
    // what the view relies on to confirm to the player.
    void copiesThroughTheClipboardSeam()
    {
        QStringList written;
        // The lambda writes to the list by reference, so the list is declared before the
        // controller that keeps the lambda.
        PgaDebriefController controller({ nullptr, [&written](const QString &text) { written << text; } });
        QVERIFY(controller.copy(QStringLiteral("7712345671")));
        QCOMPARE(written, QStringList { "7712345671" });

        // A failed or missing clipboard reports no copy, so nothing confirms.
        PgaDebriefController failing(
            { nullptr, [](const QString &) { throw std::runtime_error("clipboard owned elsewhere"); } });
        // The exception must end inside copy() and come back as false.
        QVERIFY(!failing.copy(QStringLiteral("1")));
        PgaDebriefController none({ nullptr, {} });
        QVERIFY(!none.copy(QStringLiteral("1")));
    }
};

// Creates a QCoreApplication, which the provider's asynchronous loads can run on, but no GUI, so
// the tests need no display.
QTEST_GUILESS_MAIN(TestPgaDebriefController)
#include "tst_pga_debrief_controller.moc"
