// The pure parts of a coach launch: where its files live, which ports and
// tokens it gets, the environment it sees, and how its output is kept.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/coach/supervision/runtime_directory.h"
#include "core/services/coach/supervision/supervisor_log.h"
#include "core/services/telemetry/secret_redactor.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTest>

using namespace quorvalis;

using Env = QMap<QString, QString>;
// Registration lets QTest::addColumn and QFETCH carry the type through a QVariant. The alias is
// needed here because the macro would read the comma inside QMap<QString, QString> as a separator
// between two arguments.
Q_DECLARE_METATYPE(Env)
Q_DECLARE_METATYPE(RuntimeDirRules)

class TstCoachLaunchSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot after every test function and every data row. CoachLocalAuth and
    // SecretRedactor hold process-wide state, so without the reset a launch activated in one test
    // would decide token and policy checks in the next.
    void cleanup()
    {
        CoachLocalAuth::instance().reset();
        SecretRedactor::clearSecrets();
    }

    void runtimeDirLocation_data()
    {
        QTest::addColumn<Env>("env");
        QTest::addColumn<RuntimeDirRules>("rules");
        QTest::addColumn<QString>("expected");
        const auto win = RuntimeDirRules::windows;
        const auto lin = RuntimeDirRules::xdg;
        // The explicit variable comes back with its leading and trailing blanks intact. Blanks
        // matter only for deciding whether it is set at all, as the next row shows with a value of
        // three spaces that falls through to LOCALAPPDATA.
        QTest::addRow("explicit wins, untrimmed")
            << Env { { "QUORVALIS_RUNTIME_DIR", " /x/rt " }, { "LOCALAPPDATA", "C:\\L" } } << win << " /x/rt ";
        QTest::addRow("blank explicit is ignored") << Env { { "QUORVALIS_RUNTIME_DIR", "   " },
            { "LOCALAPPDATA", "C:\\L" } } << win << "C:\\L\\Quorvalis\\runtime";
        // One trailing slash is dropped before the join, while the slash inside the path stays as
        // given. So C:/L/ becomes C:/L and then gains the two parts with backslashes.
        QTest::addRow("local app data with forward slash")
            << Env { { "LOCALAPPDATA", "C:/L/" } } << win << "C:/L\\Quorvalis\\runtime";
        // An empty LOCALAPPDATA counts as unset. The path is then rebuilt from USERPROFILE by
        // adding AppData\Local, which is where that variable normally points.
        QTest::addRow("empty local app data, user profile") << Env { { "LOCALAPPDATA", "" },
            { "USERPROFILE", "C:\\Users\\p" } } << win << "C:\\Users\\p\\AppData\\Local\\Quorvalis\\runtime";
        // The Windows rules end in a path relative to the working directory. The xdg rules must
        // not do so, which runtimeDirOnLinuxIsNeverRelative checks.
        QTest::addRow("windows, nothing set") << Env {} << win << ".\\quorvalis_runtime";
        QTest::addRow("linux explicit") << Env { { "QUORVALIS_RUNTIME_DIR", "/tmp/r" }, { "HOME", "/home/p" } } << lin
                                        << "/tmp/r";
        QTest::addRow("linux xdg data home") << Env { { "XDG_DATA_HOME", "/home/p/data" }, { "HOME", "/home/p" } }
                                             << lin << "/home/p/data/Quorvalis/runtime";
        // The XDG base directory specification tells programs to ignore relative values, so "data"
        // is skipped and the default .local/share under HOME is used.
        QTest::addRow("linux relative xdg is ignored") << Env { { "XDG_DATA_HOME", "data" }, { "HOME", "/home/p" } }
                                                       << lin << "/home/p/.local/share/Quorvalis/runtime";
        QTest::addRow("linux windows variables mean nothing") << Env { { "LOCALAPPDATA", "C:\\L" },
            { "HOME", "/home/p" } } << lin << "/home/p/.local/share/Quorvalis/runtime";
    }

    // The environment and the rule set are both passed in, so the Windows and Linux rows run on
    // whatever platform the test is built for and leave the real process environment alone.
    void runtimeDirLocation()
    {
        QFETCH(Env, env);
        QFETCH(RuntimeDirRules, rules);
        QFETCH(QString, expected);
        QCOMPARE(CoachRuntimeDir::resolveRuntimeDirPath(env, rules), expected);
    }

    void runtimeDirOnLinuxIsNeverRelative()
    {
        // With neither XDG_DATA_HOME nor HOME the folder still does not
        // follow the working directory.
        const QString path = CoachRuntimeDir::resolveRuntimeDirPath({}, RuntimeDirRules::xdg);
        QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
        QVERIFY(path.endsWith(QLatin1String("Quorvalis/runtime")));
        const CoachRuntimeDir dir(QStringLiteral("/r"));
        // The file names are plain joins onto the folder given to the constructor. The test never
        // creates /r, so asking for a path must not depend on the folder being there.
        QCOMPARE(dir.heartbeatPath(), QStringLiteral("/r/heartbeat.json"));
        QCOMPARE(dir.flightRecorderPrevPath(), QStringLiteral("/r/flight_recorder.bin.prev"));
        QCOMPARE(dir.calibrationDirPath(), QStringLiteral("/r/calibration"));
    }

    void publishedControlToken_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::addRow("token and matching port") << QByteArray("{\"token\":\"t\",\"port\":39144}") << 39144 << "t";
        QTest::addRow("empty token") << QByteArray("{\"token\":\"\",\"port\":39144}") << 39144 << "";
        // A file that names no port is accepted for whichever port the caller asks about, here
        // 40000. The port check rejects a file only when it holds a number that differs.
        QTest::addRow("no port fits any") << QByteArray("{\"token\":\"t\"}") << 40000 << "t";
        QTest::addRow("other coach's port") << QByteArray("{\"token\":\"t\",\"port\":39145}") << 39144 << "";
        // The text "39145" differs from 39144 but is not a number, so it is treated like a missing
        // port and the token is still returned.
        QTest::addRow("port as text is not compared")
            << QByteArray("{\"token\":\"t\",\"port\":\"39145\"}") << 39144 << "t";
        QTest::addRow("token not text") << QByteArray("{\"token\":5}") << 39144 << "";
        QTest::addRow("array") << QByteArray("[\"t\"]") << 39144 << "";
        QTest::addRow("broken json") << QByteArray("{\"token\":\"t\"") << 39144 << "";
        // The 2000 nested arrays guard against trouble from depth. The outermost value is an array
        // and not an object, so no token could come out even if the parse succeeded.
        QTest::addRow("deeply nested") << (QByteArray(2000, '[') + QByteArray(2000, ']')) << 39144 << "";
        const QByteArray head = "{\"token\":\"t\",\"pad\":\"";
        const QByteArray tail = "\"}";
        // The head is 20 bytes and the tail 2, so 4074 padding bytes bring the file to exactly
        // 4096, the largest size still read. The next row adds one more byte and gets no token,
        // although its JSON is just as valid.
        QTest::addRow("4096 characters") << head + QByteArray(4096 - head.size() - tail.size(), 'x') + tail << 39144
                                         << "t";
        QTest::addRow("4097 characters") << head + QByteArray(4097 - head.size() - tail.size(), 'x') + tail << 39144
                                         << "";
        QTest::addRow("huge file") << head + QByteArray(1 << 20, 'x') + tail << 39144 << "";
    }

    void publishedControlToken()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, port);
        QFETCH(QString, expected);
        test::TempDir dir;
        const CoachRuntimeDir runtime(dir.path());
        // The read comes before the file is written, so it pins the result for a missing file: an
        // empty optional, not an error.
        QCOMPARE(runtime.readPublishedControlToken(port), std::optional<QString>());
        dir.write(QStringLiteral("coach_control.json"), content);
        const std::optional<QString> token = runtime.readPublishedControlToken(port);
        // value_or folds an empty optional and an empty token into the same empty string. The rows
        // expecting "" therefore do not tell the two results apart.
        QCOMPARE(token.value_or(QString()), expected);
    }

    void tokens()
    {
        // The token must be 22 characters from the URL-safe base64 alphabet, without padding. At 6
        // bits per character that leaves room for 128 random bits, and the text needs no escaping
        // in a URL or header.
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString token = generateLocalToken();
            QVERIFY2(alphabet.match(token).hasMatch(), qPrintable(token));
            seen.insert(token);
        }
        // A set drops duplicates, so a size of 200 proves that no two of the 200 tokens were the
        // same.
        QCOMPARE(seen.size(), 200);
        const CoachLaunchAuth a = CoachLaunchAuth::generate(QStringLiteral("gsi"));
        const CoachLaunchAuth b = CoachLaunchAuth::generate(QString());
        QVERIFY(a.controlToken() != a.webhookToken());
        QVERIFY(a.controlToken() != b.controlToken());
        // Passing an empty string has the same result as passing no token: the getter gives an
        // empty optional, and toString reports "gsi: none" below.
        QCOMPARE(b.gsiAuthToken(), std::optional<QString>());
        QVERIFY(!a.toString().contains(a.controlToken()));
        // The whole text is compared so that it stays fit for printing. It says which tokens exist
        // but shows none of their characters.
        QCOMPARE(b.toString(), QStringLiteral("CoachLaunchAuth(control: <redacted>, webhook: <redacted>, gsi: none)"));
    }

    void comparisonsAndHosts()
    {
        QVERIFY(constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abc")));
        // Two empty strings are deliberately unequal. If they matched, a request without a token
        // would pass wherever no token had been set.
        QVERIFY(!constantTimeEquals(QString(), QString()));
        // The next cases cover a prefix in both directions, so that comparing only the shared
        // length would fail, and then a difference in the last character alone.
        QVERIFY(!constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abcd")));
        QVERIFY(!constantTimeEquals(QStringLiteral("abcd"), QStringLiteral("abc")));
        QVERIFY(!constantTimeEquals(QStringLiteral("abd"), QStringLiteral("abc")));
        QVERIFY(!constantTimeEquals(QString(), QStringLiteral("a")));
        for (const char *host : { "127.0.0.1", "LOCALHOST", "::1", "[::1]" })
            QVERIFY2(isLoopbackHost(QString::fromLatin1(host)), host);
        for (const char *host : { "127.0.0.2", "0.0.0.0", "localhost.evil.com", "" })
            QVERIFY2(!isLoopbackHost(QString::fromLatin1(host)), host);
    }

    void portRanges()
    {
        QSet<int> busy { 39144, 39145 };
        // The search goes upward from the preferred port. 39144 and 39145 are busy, so the third
        // candidate is taken.
        QCOMPARE(PortAllocator::findFree(39144, [&](int p) { return !busy.contains(p); }), 39146);
        // The window is 20 ports including the preferred one, so 39163 (39144 + 19) is the last
        // candidate. 39164 lies just outside and the next check falls back to 39144.
        QCOMPARE(PortAllocator::findFree(39144, [](int p) { return p == 39163; }), 39163);
        QCOMPARE(PortAllocator::findFree(39144, [](int p) { return p == 39164; }), 39144);
        // With nothing free the preferred port is returned, not an error value. A caller cannot
        // tell from the result alone that the port is busy.
        QCOMPARE(PortAllocator::findFree(39144, [](int) { return false; }), 39144);
        QList<int> tried;
        QCOMPARE(PortAllocator::findFree(65530,
                     [&](int p) {
                         tried << p;
                         return false;
                     }),
            65530);
        // A full window from 65530 would run to 65549. The search has to stop at 65535, the
        // highest TCP port, so just six candidates are left.
        QCOMPARE(tried.last(), 65535);
    }

    void heldPortIsSkipped()
    {
        QTcpServer holder;
        // Port 0 asks the system to pick a free port, so the test does not depend on a fixed
        // number being available on the machine.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const int held = holder.serverPort();
        // Near the top of the range the window is cut short, and findFree might then fall back to
        // the held port. Skipping keeps that case from failing the checks below.
        if (held > 65535 - PortAllocator::kTries)
            QSKIP("the system gave a port at the top of the range");
        // Without a predicate findFree has to probe real ports, so this covers the default check
        // that portRanges replaces with lambdas.
        const int found = PortAllocator::findFree(held);
        QVERIFY(found != held);
        QVERIFY(found > held && found < held + PortAllocator::kTries);
        QVERIFY(holder.isListening());
    }

    void environmentTable()
    {
        const Env app { { "PATH", "/bin" }, { "LOGURU_LEVEL", "DEBUG" }, { "QUORVALIS_GSI_AUTH_TOKEN", "inherited" },
            { "QUORVALIS_COACH_CONTROL_TOKEN", "stale" } };
        CoachEnvironmentInputs inputs;
        // The order is webhook, coach HTTP, GSI, as the three port checks below show. The values
        // are all different, so a swapped pair would be caught.
        inputs.ports = { 18101, 39150, 19152 };
        inputs.runtimeDir = QStringLiteral("/rt");
        inputs.workingDirectory = QStringLiteral("/b/Quorvalis Coach");
        inputs.enableBotLobby = true;
        const Env env = buildCoachEnvironment(app, inputs);
        QCOMPARE(env.value("PATH"), QStringLiteral("/bin"));
        QCOMPARE(env.value("PYTHONUNBUFFERED"), QStringLiteral("1"));
        // Launch settings win over inherited ones: the app's DEBUG is replaced, while PATH, which
        // the launch does not set, passes through.
        QCOMPARE(env.value("LOGURU_LEVEL"), QStringLiteral("INFO"));
        QCOMPARE(env.value("QUORVALIS_WEBHOOK_PORT"), QStringLiteral("18101"));
        QCOMPARE(env.value("QUORVALIS_COACH_HTTP_PORT"), QStringLiteral("39150"));
        QCOMPARE(env.value("QUORVALIS_GSI_PORT"), QStringLiteral("19152"));
        QCOMPARE(env.value("QUORVALIS_RUNTIME_DIR"), QStringLiteral("/rt"));
        // The separators are normalised first, because the path may be built with the platform's
        // own ones.
        QCOMPARE(QDir::fromNativeSeparators(env.value("ESPEAK_DATA_PATH")),
            QStringLiteral("/b/Quorvalis Coach/_internal/espeakng_loader/espeak-ng-data"));
        QCOMPARE(env.value("QUORVALIS_COACH_ENABLE_BOT_LOBBY"), QStringLiteral("1"));
        // No token in the printable map, not even one the app inherited.
        QVERIFY(!env.contains("QUORVALIS_GSI_AUTH_TOKEN"));
        QVERIFY(!env.contains("QUORVALIS_COACH_CONTROL_TOKEN"));
        // The map holds at least nine entries: the eight launch variables checked above and the
        // inherited PATH. The description therefore covers part of the map, not all of it.
        QCOMPARE(describeLaunchVariables(env).size(), 8);

        const CoachLaunchAuth none = CoachLaunchAuth::generate(std::nullopt);
        // applyTo does more than add tokens. The stale control token is overwritten, and since
        // this launch has no GSI token the inherited one is removed, so the coach cannot pick up a
        // value that does not belong to its launch.
        const Env launched = none.applyTo(app);
        QCOMPARE(launched.value("QUORVALIS_COACH_CONTROL_TOKEN"), none.controlToken());
        QCOMPARE(launched.value("QUORVALIS_APP_WEBHOOK_TOKEN"), none.webhookToken());
        QVERIFY(!launched.contains("QUORVALIS_GSI_AUTH_TOKEN"));
        QCOMPARE(app.value("QUORVALIS_GSI_AUTH_TOKEN"), QStringLiteral("inherited"));
        const CoachLaunchAuth gsi = CoachLaunchAuth::generate(QStringLiteral("g-token"));
        QCOMPARE(gsi.applyTo({}).value("QUORVALIS_GSI_AUTH_TOKEN"), QStringLiteral("g-token"));
    }

    void localAuth()
    {
        CoachLocalAuth &auth = CoachLocalAuth::instance();
        test::TempDir dir;
        const CoachRuntimeDir runtime(dir.path());
        // Before any launch is activated the strict setting applies, so a webhook token is
        // demanded by default.
        QVERIFY(auth.webhookTokenRequired());
        dir.write(QStringLiteral("coach_control.json"), "{\"token\":\"published-token\",\"port\":39144}");
        // With no active launch the token comes from the published file, which must match the port
        // in the URL. This is how a coach that this process did not start can still be reached.
        QCOMPARE(auth.controlTokenFor(QUrl("http://localhost:39144/ready"), runtime).value_or(QString()),
            QStringLiteral("published-token"));

        const CoachLaunchAuth launch = CoachLaunchAuth::generate(std::nullopt);
        auth.activate(launch, webhookTokenPolicyForCoachVersion(QStringLiteral("1.8.2")));
        QVERIFY(!auth.webhookTokenRequired());
        // The published file is still on disk with a matching port, yet the active launch's own
        // token takes precedence.
        QCOMPARE(auth.controlTokenFor(QUrl("http://127.0.0.1:39144/ready"), runtime), launch.controlToken());
        // The port matches but the host is not loopback, so no token is given out. Otherwise the
        // control token could leave the machine.
        QCOMPARE(auth.controlTokenFor(QUrl("http://example.com:39144/ready"), runtime), std::optional<QString>());
        // A ready body that is not an object is ignored, and the policy stays as it was.
        auth.noteReadyBody(QJsonValue(QStringLiteral("not a map")));
        QVERIFY(!auth.webhookTokenRequired());
        auth.noteReadyBody(QJsonObject { { "capabilities", QJsonArray { "webhook_token" } } });
        QVERIFY(auth.webhookTokenRequired());
        // Within a launch the policy only tightens: a later body without the
        // capability leaves the token required.
        auth.noteReadyBody(QJsonObject { { "capabilities", "webhook_token" } });
        QVERIFY(auth.webhookTokenRequired());
        // Activating again starts the policy afresh even for the same launch object, so the
        // tightening learned from the ready body is gone and the latch can be tested from the
        // relaxed state.
        auth.activate(launch, webhookTokenPolicyForCoachVersion(QStringLiteral("1.8.2")));
        QVERIFY(!auth.webhookTokenRequired());
        QVERIFY(auth.latchWebhookToken());
        QVERIFY(auth.webhookTokenRequired());

        // A fresh launch forgets the latch; a current coach needs the token.
        auth.activate(CoachLaunchAuth::generate(std::nullopt), WebhookTokenPolicy::compatVersionUnknown);
        QVERIFY(!auth.webhookTokenRequired());
        // The leading blank and the +4 build suffix are tolerated. Version 1.8.3 requires the
        // token from the start, while 1.8.2 above does not.
        auth.activate(
            CoachLaunchAuth::generate(std::nullopt), webhookTokenPolicyForCoachVersion(QStringLiteral(" 1.8.3+4")));
        QVERIFY(auth.webhookTokenRequired());
        // Text that is no version gives the unknown policy, which starts out not requiring the
        // token, as checked a few lines above.
        QCOMPARE(webhookTokenPolicyForCoachVersion(QStringLiteral("dev")), WebhookTokenPolicy::compatVersionUnknown);
    }

    void launchTokensAreMaskedInLogs()
    {
        const CoachLaunchAuth launch = CoachLaunchAuth::generate(QStringLiteral("gsi-secret-value"));
        // The test hands no secret to SecretRedactor itself. Generating and activating the launch
        // has to be enough for the log to mask all three tokens.
        CoachLocalAuth::instance().activate(launch, WebhookTokenPolicy::requiredFromStart);
        test::TempDir dir;
        test::ManualClock clock;
        SupervisorLog log(dir.path(), clock);
        QVERIFY(log.open());
        log.log(QStringLiteral("Backend stdout: echo %1 and %2 and gsi-secret-value")
                    .arg(launch.controlToken(), launch.webhookToken()));
        log.close();
        const QByteArray text = dir.read(QString::fromLatin1(SupervisorLog::kFileName));
        QVERIFY(!text.contains(launch.controlToken().toUtf8()));
        QVERIFY(!text.contains(launch.webhookToken().toUtf8()));
        QVERIFY(!text.contains("gsi-secret-value"));
        QVERIFY(text.contains("[REDACTED]"));
        // The bare token is redacted without any surrounding key or label, so masking must work on
        // the value itself and not on the text around it.
        QVERIFY(!SecretRedactor::redact(launch.controlToken()).contains(launch.controlToken()));
    }

    void supervisorLogLifecycle()
    {
        test::TempDir dir;
        // The clock stands still at a known local time, so the stamps can be compared down to the
        // millisecond.
        test::ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(19, 2, 7, 481), Qt::LocalTime));
        SupervisorLog log(dir.path(), clock);
        log.log(QStringLiteral("before any start"));
        // Logging before open is dropped without error and must not create the file.
        QVERIFY(!QFileInfo::exists(log.filePath()));
        QVERIFY(log.open());
        log.log(QStringLiteral("first run"));
        // Opening again starts the file over. The header and "first run" from the first open are
        // lost, and a new header is written.
        QVERIFY(log.open());
        log.log(QStringLiteral("second run"));
        log.close();
        log.log(QStringLiteral("after close"));
        const QStringList lines = QString::fromUtf8(dir.read(QString::fromLatin1(SupervisorLog::kFileName)))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two lines remain, the header of the second open and "second run". The messages sent
        // before the first open and after close left no trace.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0],
            QStringLiteral(
                "[2025-03-14T19:02:07.481] === Quorvalis Backend Log started at 2025-03-14T19:02:07.481 ==="));
        QCOMPARE(lines[1], QStringLiteral("[2025-03-14T19:02:07.481] second run"));
    }

    void bufferReassemblesAndBounds()
    {
        BoundedOutputBuffer split;
        // The "b" has no line break yet, so it is held as a pending piece and joined with the "c"
        // of the next write. Treating every write as a complete line would give three lines here.
        split.write(QStringLiteral("a\nb"));
        split.write(QStringLiteral("c\n"));
        QCOMPARE(split.toString(), QStringLiteral("a\nbc"));
        QVERIFY(!split.truncated());

        BoundedOutputBuffer pendingOnly;
        QVERIFY(!pendingOnly.isNotEmpty());
        pendingOnly.write(QStringLiteral("no break"));
        // Pending text counts as content. Otherwise the last words of a process that ended without
        // a line break would be lost.
        QVERIFY(pendingOnly.isNotEmpty());
        QCOMPARE(pendingOnly.toString(), QStringLiteral("no break"));

        BoundedOutputBuffer many;
        for (int i = 1; i <= 501; ++i)
            many.write(QStringLiteral("line %1\r\n").arg(i));
        const QStringList lines = many.toString().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("(truncated to last 500 lines)"));
        QCOMPARE(lines.size(), 501);
        // Lines are split at the line feed alone, so the carriage return of a Windows line ending
        // stays in the text.
        QCOMPARE(lines[1], QStringLiteral("line 2\r"));
        QCOMPARE(lines.last(), QStringLiteral("line 501\r"));

        BoundedOutputBuffer longLine;
        longLine.write(QString(4000, QLatin1Char('x')) + QString(1000, QLatin1Char('y')) + QLatin1Char('\n'));
        QVERIFY(longLine.truncated());
        // Section 1 onward skips the notice line, leaving just the kept text to measure.
        const QString kept = longLine.toString().section(QLatin1Char('\n'), 1);
        // The end of an overlong line is kept, not its start: of 5000 characters the last 4096
        // remain, which are 3096 x and all 1000 y.
        QCOMPARE(kept.size(), 4096);
        QVERIFY(kept.endsWith(QString(1000, QLatin1Char('y'))));

        // A chatty coach that never breaks a line stays within bounds.
        BoundedOutputBuffer chatty;
        for (int i = 0; i < 100; ++i)
            chatty.write(QString(1000, QLatin1Char('z')));
        QVERIFY(chatty.truncated());
        // 100000 characters arrive without a break, so the limit has to apply to the pending piece
        // as well as to finished lines.
        QCOMPARE(chatty.toString().section(QLatin1Char('\n'), 1).size(), 4096);
    }

    void decoderCarriesSplitCharacters()
    {
        const QByteArray text = QStringLiteral("Grüße ✅ 🎮\n").toUtf8();
        // The text is 17 bytes long with characters of one to four bytes, so cutting at every
        // offset from 1 to 16 hits each possible split inside a character. The decoder must hold
        // back the unfinished bytes until the next call.
        for (int cut = 1; cut < text.size(); ++cut) {
            CoachStreamDecoder decoder;
            QString joined = decoder.decode(text.left(cut));
            joined += decoder.decode(text.mid(cut));
            QCOMPARE(joined, QStringLiteral("Grüße ✅ 🎮\n"));
        }
        // Byte by byte as well: one read per byte.
        CoachStreamDecoder slow;
        QString out;
        for (char byte : text)
            out += slow.decode(QByteArray(1, byte));
        QCOMPARE(out, QStringLiteral("Grüße ✅ 🎮\n"));

        CoachStreamDecoder invalid;
        // The length is given explicitly: 11 bytes, of which 0xff and 0xfe can never occur in
        // UTF-8. Each becomes one replacement character and the text around them survives.
        QString replaced = invalid.decode(QByteArray("ok \xff\xfe then\n", 11));
        replaced += invalid.decode("more\n");
        // A lead byte followed by something that cannot continue it.
        replaced += invalid.decode("\xe2\x9c");
        // The two bytes before this begin a three-byte character and are held back. The x shows
        // that it will not be completed, so each held byte becomes a replacement character and the
        // x itself is kept.
        replaced += invalid.decode("x\n");
        QCOMPARE(replaced, QStringLiteral("ok \uFFFD\uFFFD then\nmore\n\uFFFD\uFFFDx\n"));
    }

    void executableLookup()
    {
        test::TempDir dir;
        const CoachBundleLayout layout(dir.path());
        QCOMPARE(findCoachExecutable(layout.bundleDirectoryPath(), false), std::optional<QString>());
        // The file sits two folders deep and its name differs in case from the usual one, so the
        // lookup has to search recursively and ignore case. write returns the full path, which is
        // the expected result below.
        const QString exe
            = dir.write(QStringLiteral("quorvalis_backend/quorvalis-coach-windows/nested/deeper/QUORVALIS coach.EXE"),
                QByteArray(2048, 'x'));
        dir.write(QStringLiteral("quorvalis_backend/quorvalis-coach-windows/nested/README"), "r");
        QCOMPARE(findCoachExecutable(layout.bundleDirectoryPath(), false), exe);

        // Needs-upgrade keeps the stamp unwritten; otherwise it is recovered.
        AssetLookupContext context { layout, QStringLiteral("2.3.1+6"), true, {}, {}, nullptr };
        QCOMPARE(test::waitFor(lookupAssetBinary(context)), exe);
        QVERIFY(!QFileInfo::exists(layout.versionStampPath()));
        context.needsUpgrade = false;
        QCOMPARE(test::waitFor(lookupAssetBinary(context)), exe);
        // The recovered stamp holds exactly the app version passed in the context, with no line
        // break added.
        QCOMPARE(dir.read(QStringLiteral("quorvalis_backend/app_version.txt")), QByteArray("2.3.1+6"));

        test::TempDir staged;
        staged.write(QStringLiteral("quorvalis_backend/x.previous/Quorvalis Coach/Quorvalis Coach.exe"), "x");
        staged.write(QStringLiteral("quorvalis_backend/a.Staging/Quorvalis Coach.exe"), "x");
        // With the second argument true, folders ending in .previous or .staging are skipped,
        // whatever the case, so a half-finished or replaced bundle is not picked. With false the
        // same tree does give a result.
        QCOMPARE(
            findCoachExecutable(staged.filePath(QStringLiteral("quorvalis_backend")), true), std::optional<QString>());
        QVERIFY(findCoachExecutable(staged.filePath(QStringLiteral("quorvalis_backend")), false).has_value());
    }

    void legacyLayoutAndOrphans()
    {
        test::TempDir dir;
        const CoachBundleLayout layout(dir.path());
        dir.write(QStringLiteral("quorvalis_backend/Quorvalis Coach/Quorvalis Coach.exe"), QByteArray(2048, 'x'));
        dir.write(QStringLiteral("quorvalis_backend/Quorvalis Coach/_internal/VERSION"), " 1.9.0\n");
        QStringList printed;
        // Asking for the bundle directory is not a pure query: it moves a legacy bundle to the
        // current place and reports that through the callback. The checks below rely on this call
        // having run first.
        const std::optional<QString> bundle = layout.bundleDirectory([&](const QString &l) { printed << l; });
        QCOMPARE(bundle, layout.bundleDirectoryPath());
        QVERIFY(QFileInfo::exists(layout.defaultExecutablePath()));
        QVERIFY(!QFileInfo::exists(layout.legacyExecutablePath()));
        QVERIFY(printed.last().contains(QLatin1String("legacy bundle migrated in-place")));
        // VERSION was written into the legacy folder, so finding it here shows that the whole
        // bundle moved and not just the executable. The blank and line break around the number are
        // trimmed.
        QCOMPARE(coachVersionFor(layout.defaultExecutablePath()), QStringLiteral("1.9.0"));

        test::TempDir orphan;
        const CoachBundleLayout orphanLayout(orphan.path());
        orphan.write(QStringLiteral("quorvalis_backend/backend.enc"), "old");
        orphan.write(QStringLiteral("_backend_tmp.zip"), "old");
        QStringList logged;
        AssetLookupContext context { orphanLayout, QStringLiteral("1.0.0"), false, {},
            [&](const QString &l) { logged << l; }, nullptr };
        QCOMPARE(test::waitFor(lookupAssetBinary(context)), std::optional<QString>());
        QVERIFY(!QFileInfo::exists(orphanLayout.orphanEncPath()));
        QVERIFY(!QFileInfo::exists(orphanLayout.leftoverTmpZipPath()));
        // Both leftovers are deleted, but the log callback hears just about the zip. The exact
        // list comparison would fail if removing backend.enc were logged too.
        QCOMPARE(logged, QStringList { QStringLiteral("🧹 Deleted leftover _backend_tmp.zip") });
        QCOMPARE(coachVersionFor(orphanLayout.defaultExecutablePath()), std::optional<QString>());
    }

    void cachedArchiveWithoutCoachGivesNone()
    {
        test::TempDir dir;
        const CoachBundleLayout layout(dir.path());
        // Not a zip at all: the extractor refuses it and the lookup gives none.
        dir.write(QStringLiteral("quorvalis_backend/backend.zip"), "not a zip");
        QStringList printed;
        AssetLookupContext context { layout, QStringLiteral("1.0.0"), false, [&](const QString &l) { printed << l; },
            {}, nullptr };
        QCOMPARE(test::waitFor(lookupAssetBinary(context)), std::optional<QString>());
        // Only the start of the message is compared, because the rest depends on the extractor's
        // error text. On failure the printed lines are shown joined by bars.
        QVERIFY2(std::any_of(printed.begin(), printed.end(),
                     [](const QString &l) {
                         return l.startsWith(QStringLiteral("❌ Failed to prepare encrypted backend: "));
                     }),
            qPrintable(printed.join(QLatin1Char('|'))));
        // A failed unpack must leave no staging folder behind, while the cached archive itself is
        // kept.
        QVERIFY(!QFileInfo::exists(CoachBundleLayout::bootstrapSwapPaths(layout.bundleDirectoryPath()).staging));
        QVERIFY(QFileInfo::exists(layout.cachedZipPath()));
    }
};

// The guiless main creates a QCoreApplication, which is enough for the sockets used here and needs
// no display. The .moc include after it is required because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TstCoachLaunchSetup)
#include "tst_coach_launch_setup.moc"
