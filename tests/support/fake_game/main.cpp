// A stand-in for the game, for the tests of what the application writes into
// the game's folder. Installed under the game's executable name (so the
// process table sees the game running), it shows a plain window, reads each
// state-integration file of the install it is given with its own reader, and
// posts its state with each file's auth block to each file's uri.
//
//   dota2.exe --install <game folder> [--report-dir <dir>] [--interval-ms <n>]
//             (posts every --interval-ms, else every file's "heartbeat")
//             [--lifetime-ms <n>] [--no-window] [--activate]
//
// Writes into the report folder (the working directory by default):
//   fake_game.json        pid, executable, install, and per file: "file",
//                         "uri", "token" ({"length", "sha256"}, or null
//                         without an auth block), "sections", or "error"
//   fake_game_posts.jsonl one line per post: "t", "file", "uri", "status"
//                         (0 without a reply), "error"

#include "fake_coach/coach_environment.h"
#include "fake_coach/coach_files.h"
#include "game_state_poster.h"
#include "gsi_cfg_reader.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

using namespace fakegame;

namespace {

constexpr int kMaxCfgFiles = 32;

class GameWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(0x1b, 0x1e, 0x24));
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter, QStringLiteral("fake game"));
    }
};

QJsonObject readOne(const QString &path, QList<Integration> *integrations)
{
    QJsonObject entry { { "file", QFileInfo(path).fileName() } };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        entry.insert("error", QStringLiteral("cannot open"));
        return entry;
    }
    // One byte over the cap is enough to know the file is too large.
    const QByteArray bytes = file.read(kMaxCfgBytes + 1);
    QString error;
    const std::optional<GsiTarget> target = readGsiCfg(bytes, &error);
    if (!target) {
        entry.insert("error", error);
        return entry;
    }
    entry.insert("uri", target->uri);
    entry.insert(
        "token", target->token.isNull() ? QJsonValue() : QJsonValue(fakecoach::tokenFingerprint(target->token)));
    entry.insert("sections", QJsonArray::fromStringList(target->sections));
    if (!isLoopbackUri(target->uri)) {
        entry.insert("error", QStringLiteral("uri is not on loopback"));
        return entry;
    }
    integrations->append({ QFileInfo(path).fileName(), *target });
    return entry;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser options;
    const QCommandLineOption install(QStringLiteral("install"), QString(), QStringLiteral("folder"));
    const QCommandLineOption reportDir(QStringLiteral("report-dir"), QString(), QStringLiteral("folder"));
    const QCommandLineOption interval(QStringLiteral("interval-ms"), QString(), QStringLiteral("ms"));
    const QCommandLineOption lifetime(QStringLiteral("lifetime-ms"), QString(), QStringLiteral("ms"), "120000");
    const QCommandLineOption noWindow(QStringLiteral("no-window"));
    const QCommandLineOption activate(QStringLiteral("activate"));
    options.addOptions({ install, reportDir, interval, lifetime, noWindow, activate });
    options.process(app);
    if (!options.isSet(install)) {
        std::fprintf(stderr, "fake game: --install is required\n");
        return 2;
    }
    const QDir report(options.isSet(reportDir) ? options.value(reportDir) : QDir::currentPath());
    QDir().mkpath(report.path());

    const QDir cfgFolder(options.value(install) + QStringLiteral("/game/dota/cfg/gamestate_integration"));
    QList<Integration> integrations;
    QJsonArray files;
    const QStringList names = cfgFolder.entryList(
        { QStringLiteral("gamestate_integration_*.cfg") }, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names.mid(0, kMaxCfgFiles))
        files.append(readOne(cfgFolder.filePath(name), &integrations));

    GameWindow window;
    if (!options.isSet(noWindow)) {
        window.setTitle(QStringLiteral("Dota 2"));
        window.resize(640, 360);
        window.show();
        if (options.isSet(activate))
            window.requestActivate();
    }

    fakecoach::writeJsonAtomically(report.filePath(QStringLiteral("fake_game.json")),
        { { "pid", qint64(QCoreApplication::applicationPid()) },
            { "executable", QCoreApplication::applicationFilePath() }, { "install", options.value(install) },
            { "window", !options.isSet(noWindow) }, { "files", files } });

    GameStatePoster poster(integrations, report.filePath(QStringLiteral("fake_game_posts.jsonl")),
        options.isSet(interval) ? std::optional(std::clamp(options.value(interval).toInt(), 20, 60'000))
                                : std::nullopt);
    poster.start();
    QTimer::singleShot(std::clamp(options.value(lifetime).toInt(), 100, 600'000), &app, [] {
        std::fprintf(stderr, "fake game: lifetime cap reached\n");
        QCoreApplication::exit(3);
    });
    return app.exec();
}
