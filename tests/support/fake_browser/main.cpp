// A stand-in for the system browser, for the one sign-in test that runs the
// real xdg-open: set as BROWSER, it loads a loopback page, follows loopback
// redirects, and hands a quorvalis:// link (the redirect's Location, else
// the first such link in the page) to the program of the desktop entry
// registered for the scheme, found with `xdg-mime query default` and run
// from its Exec line. It never calls xdg-open (an opener that can call
// itself forks without end) and refuses to run under itself.
//   fake_browser <url>
// Exit codes: 0 handed over, 2 refused (not a loopback page, nested),
// 3 the page or the hand-over failed.

#include "support/fake_browser/desktop_exec.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

using namespace quorvalis::test;

namespace {

// Kept in the environment because child processes inherit it: a handler that opens the browser
// again starts a copy that sees the marker and stops.
constexpr auto kNestedMarker = "QUORVALIS_FAKE_BROWSER_ACTIVE";
// Counts followed redirects, so up to six pages are loaded: the first one and five more.
constexpr int kRedirectLimit = 5;
constexpr qint64 kBodyLimit = 1024 * 1024;
constexpr int kWaitMs = 15000;

// Writes to stderr and, when the log variable is set, appends the same line to that file. A log
// that cannot be opened is ignored, so logging never changes the exit code.
void say(const QString &line)
{
    const QByteArray text = "fake_browser: " + line.toUtf8() + '\n';
    std::fputs(text.constData(), stderr);
    const QString logPath = qEnvironmentVariable("QUORVALIS_FAKE_BROWSER_LOG");
    if (logPath.isEmpty())
        return;
    QFile log(logPath);
    if (log.open(QIODevice::Append))
        log.write(text);
}

bool isLoopbackPage(const QUrl &url)
{
    if (url.scheme() != QLatin1String("http") || !url.userInfo().isEmpty())
        return false;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

// The outcome of one request. `error` is for transport failures and oversized bodies; an HTTP
// error status such as 404 leaves it empty and shows in `status`, which stays 0 when no response
// came. `location` is already absolute.
struct Page
{
    int status = 0;
    QUrl location;
    QByteArray body;
    QString error;
};

// Blocks in a local event loop until the reply finishes, so main() can treat each page load as a
// plain call.
Page load(QNetworkAccessManager &manager, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kWaitMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    Page page;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Reads at most one byte past the limit: a body of 1048576 bytes is accepted, and byte
        // 1048577 proves it is too large without buffering the rest.
        page.body += reply->read(kBodyLimit + 1 - page.body.size());
        if (page.body.size() > kBodyLimit)
            reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Picks up bytes that were still buffered when the reply finished. After an oversized body the
    // remaining allowance is 0.
    page.body += reply->read(qMax<qint64>(0, kBodyLimit + 1 - page.body.size()));
    // Size is tested first because abort() leaves a cancel error of its own, which would hide the
    // real cause. Errors from ContentAccessDenied upwards are HTTP-level answers, and those pages
    // are still searched for a link.
    if (page.body.size() > kBodyLimit)
        page.error = QStringLiteral("page larger than 1 MiB");
    else if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        page.error = reply->errorString();
    page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    if (!location.isEmpty())
        page.location = url.resolved(QUrl(QString::fromUtf8(location)));
    return page;
}

// The desktop entry registered for quorvalis:// links, as xdg-mime names it.
std::optional<QString> registeredEntry()
{
    QProcess mime;
    mime.start(QStringLiteral("xdg-mime"),
        { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/quorvalis") });
    // A missing xdg-mime ends up here as well as one that hangs, since waitForFinished() returns
    // false for both.
    if (!mime.waitForFinished(kWaitMs)) {
        mime.kill();
        mime.waitForFinished();
        return std::nullopt;
    }
    const QString name = QString::fromUtf8(mime.readAllStandardOutput()).trimmed();
    // The name is joined to folder paths below, so it must be a bare file name. Empty output means
    // that no handler is registered.
    if (name.isEmpty() || name.contains(u'/') || !name.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    // The user's own data folder comes first, so an entry there wins over a system one of the same
    // name.
    QStringList folders { QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) };
    folders += qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':');
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QStringLiteral("applications/") + name);
        if (QFile::exists(path))
            return path;
    }
    return std::nullopt;
}

// Finds the registered entry, builds its command and runs it to the end. The result is the exit
// code for main(): 0 only when the handler itself exits normally with 0, otherwise 3.
int handOver(const QUrl &link)
{
    const std::optional<QString> entryPath = registeredEntry();
    if (!entryPath) {
        say(QStringLiteral("no desktop entry is registered for quorvalis:// links"));
        return 3;
    }
    QFile entry(*entryPath);
    if (!entry.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read ") + *entryPath);
        return 3;
    }
    // One byte more than desktopEntryExec() accepts, so an oversized file is refused instead of
    // being parsed as cut-off text.
    const std::optional<QString> exec = desktopEntryExec(entry.read(64 * 1024 + 1));
    const std::optional<QStringList> command
        = exec ? execArguments(*exec, link.toString(QUrl::FullyEncoded)) : std::nullopt;
    if (!command) {
        say(QStringLiteral("the Exec line of ") + *entryPath + QStringLiteral(" cannot be run"));
        return 3;
    }
    // The link carries the session token: it is never written anywhere.
    say(QStringLiteral("handing the quorvalis:// link to ") + command->first() + QStringLiteral(" (")
        + QFileInfo(*entryPath).fileName() + u')');
    QProcess program;
    // The handler's output goes straight to this process's own stdout and stderr.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(command->first(), command->mid(1));
    if (!program.waitForStarted(kWaitMs)) {
        say(QStringLiteral("the handler did not start"));
        return 3;
    }
    if (!program.waitForFinished(kWaitMs)) {
        say(QStringLiteral("the handler did not finish; ending it"));
        program.kill();
        program.waitForFinished();
        return 3;
    }
    say(QStringLiteral("the handler exited with %1").arg(program.exitCode()));
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Tested before the marker is set below; the other way round, every run would refuse itself.
    if (qEnvironmentVariableIsSet(kNestedMarker)) {
        say(QStringLiteral("refusing to run under itself"));
        return 2;
    }
    qputenv(kNestedMarker, "1");
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 1) {
        say(QStringLiteral("usage: fake_browser <url>"));
        return 2;
    }
    // Strict parsing turns a malformed address into an invalid URL with no scheme, which the
    // loopback check then refuses.
    QUrl url(arguments.first(), QUrl::StrictMode);
    if (!isLoopbackPage(url)) {
        say(QStringLiteral("refusing a page that is not on loopback http"));
        return 2;
    }
    QNetworkAccessManager manager;
    for (int hop = 0; hop <= kRedirectLimit; ++hop) {
        // The query is left out, so whatever a page address carries there stays out of stderr and
        // the log.
        say(QStringLiteral("loading ") + url.toString(QUrl::RemoveQuery));
        const Page page = load(manager, url);
        if (!page.error.isEmpty()) {
            say(QStringLiteral("the page failed: ") + page.error);
            return 3;
        }
        // A redirect status without a usable Location falls through, and its body is searched like
        // any other page.
        if (page.status >= 300 && page.status < 400 && page.location.isValid()) {
            // Has to come before the loopback check, which would refuse this scheme.
            if (page.location.scheme() == QLatin1String("quorvalis"))
                return handOver(page.location);
            if (!isLoopbackPage(page.location)) {
                say(QStringLiteral("refusing a redirect off loopback http"));
                return 2;
            }
            url = page.location;
            continue;
        }
        // Matches double-quoted href values only, with 1 to 8192 characters after the scheme.
        static const QRegularExpression link(QStringLiteral(R"re(href="(quorvalis://[^"]{1,8192})")re"));
        const QRegularExpressionMatch match = link.match(QString::fromUtf8(page.body));
        // The link is taken from HTML source, so "?a=1&amp;b=2" has to become "?a=1&b=2" before it
        // is handed over.
        if (match.hasMatch())
            return handOver(QUrl(match.captured(1).replace(QLatin1String("&amp;"), QLatin1String("&"))));
        say(QStringLiteral("the page (status %1) holds no quorvalis:// link").arg(page.status));
        return 3;
    }
    say(QStringLiteral("too many redirects"));
    return 3;
}
