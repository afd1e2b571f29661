// The fake backend as a program, for the local sample setup and for tests
// that need it in another process:
//   fake_backend [--address 127.0.0.1] [--port 0] [--fixtures <dir>] [--uploads <dir>]
// Prints "fake_backend listening on <url>" once it listens.

#include "support/fake_backend/fake_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption address({ "a", "address" }, "Loopback address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption port({ "p", "port" }, "Port (0 picks one).", "port", "0");
    const QCommandLineOption fixtures(
        { "f", "fixtures" }, "Folder of fixture files.", "dir", quorvalis::test::FakeBackend::defaultFixturesDir());
    const QCommandLineOption uploads("uploads", "Folder the diagnostics uploads are unpacked into.", "dir");
    parser.addOptions({ address, port, fixtures, uploads });
    parser.process(app);
    if (parser.isSet(uploads))
        qputenv("QUORVALIS_FAKE_BACKEND_UPLOADS", parser.value(uploads).toLocal8Bit());

    auto backend = quorvalis::test::FakeBackend::withAllRoles(parser.value(fixtures));
    if (!backend->listen(QHostAddress(parser.value(address)), quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "fake_backend: cannot listen on %s:%s (loopback only)\n",
            qPrintable(parser.value(address)), qPrintable(parser.value(port)));
        return 2;
    }
    std::printf("fake_backend listening on %s\n", qPrintable(backend->baseUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
