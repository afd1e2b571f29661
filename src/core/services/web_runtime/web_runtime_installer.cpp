/*
 * Installs the browser runtime in three steps: download the bootstrapper into a fresh private
 * folder, check its signature on a worker thread, then run it hidden. A step starts only when the
 * one before it succeeded, and the first failure becomes the result's text. The verifier and the
 * runner are passed in as functions; the two factories at the end supply the native ones. What a
 * run needs is copied into a shared record, so it does not depend on the installer object staying
 * alive.
 */
#include "core/services/web_runtime/web_runtime_installer.h"

#include "core/network/http_response_path.h"
#include "core/network/http_transport.h"
#include "core/services/process/hidden_process_task.h"
#include "native/code_signature.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <memory>

namespace quorvalis {

namespace {

// Used for the folder and the file alike: execute permission lets the owner enter the first and
// start the second.
constexpr QFileDevice::Permissions kOwnerOnly
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// What one install works with. The functions and options are copies, but network and clock are
// references and must outlive the run.
struct Install
{
    QNetworkAccessManager &network;
    Clock &clock;
    BootstrapperVerifier verifier;
    InstallerRunner runner;
    WebRuntimeInstallerOptions options;
};

// For error texts: leaves out credentials, query and fragment, which may carry private values.
QString shownUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Fetches the bootstrapper into `target`, following redirects by hand so
// that every hop is held to the same rule as the first. The error text, or
// none when the file is written.
QCoro::Task<std::optional<QString>> download(const Install &install, QString target)
{
    const WebRuntimeInstallerOptions &options = install.options;
    auto control = std::make_shared<HttpCallControl>();
    bool overLimit = false;
    // One limit for the whole download, redirects included, because the timer is started once and
    // all requests share the same control. The callback refers to overLimit in this coroutine's
    // frame; the timer is declared after it and so is destroyed first.
    const std::unique_ptr<ClockTimer> limit = install.clock.singleShot(options.downloadLimit);
    QObject::connect(limit.get(), &ClockTimer::timeout, limit.get(), [control, &overLimit] {
        overLimit = true;
        control->cancel();
    });

    RedirectChain chain(options.bootstrapperUrl, "GET", {}, { options.bootstrapperUrl.host() });
    for (;;) {
        // Inside the loop, so a redirect from https to plain http is refused before any request
        // goes to it.
        if (!bootstrapperUrlAllowed(chain.url(), options.allowLoopbackHttp))
            co_return QString::fromUtf8("download refused (%1)").arg(shownUrl(chain.url()));
        auto request = std::make_shared<HttpRequest>();
        request->path = chain.url().toString(QUrl::FullyEncoded);
        request->headers = chain.headers();
        request->responseType = HttpResponseType::plainText;
        // Together with the status rule below, this brings a redirect back as an error with a
        // response, which the catch block then follows.
        request->followRedirects = false;
        request->validateStatus = [](int status) { return status == 200; };
        request->maxBodyBytes = options.maxBytes;
        request->control = control;
        int status = 0;
        QByteArray body;
        try {
            const HttpResponse response = co_await sendHttpRequest(install.network, install.clock, request);
            status = response.statusCode;
            body = response.body;
        } catch (const HttpClientError &error) {
            // Asked first, because a cancelled request also arrives as an error and would
            // otherwise be reported with its own message instead of the time limit.
            if (overLimit) {
                // Dividing by a double keeps fractions: 1500 ms reads as 1.5 s.
                co_return QString::fromUtf8("download failed (no answer within %1 s)")
                    .arg(options.downloadLimit.count() / 1000.0);
            }
            if (!error.response())
                co_return QString::fromUtf8("download failed (%1)").arg(error.message());
            status = error.response()->statusCode;
            // When the chain does not follow, control falls through to the status test below, so a
            // 404 is reported as HTTP 404.
            if (chain.follow(status, error.response()->header("Location")))
                continue;
        }
        // An empty body fails even with status 200, since there would be nothing to check or run.
        if (status != 200 || body.isEmpty())
            co_return QString::fromUtf8("download failed (HTTP %1)").arg(status);

        QFile file(target);
        // NewOnly refuses a file that already exists, and the permissions are narrowed before the
        // first byte is written. A short write or a failed flush counts as failure, so a partial
        // file never goes on to the check.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(kOwnerOnly)
            || file.write(body) != body.size() || !file.flush()) {
            co_return QString::fromUtf8("download failed (cannot write %1: %2)").arg(target, file.errorString());
        }
        file.close();
        co_return std::nullopt;
    }
}

// The signature check may wait on revocation lists: never on the UI thread.
QFuture<std::optional<QString>> checkOnWorker(BootstrapperVerifier verifier, QString file)
{
    // Captures copies, because the work runs on another thread. None means accepted and a text
    // means refused; a missing verifier or a std::exception from it therefore refuses the file.
    return QtConcurrent::run([verifier, file]() -> std::optional<QString> {
        if (!verifier)
            return QStringLiteral("no signature check");
        try {
            return verifier(file);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    });
}

// Takes the record by value, so the coroutine's own frame keeps it alive across every wait.
QCoro::Task<WebRuntimeInstallResult> runInstall(std::shared_ptr<const Install> install)
{
    const WebRuntimeInstallerOptions &options = install->options;
    const QString root = options.tempRoot.isEmpty() ? QDir::tempPath() : options.tempRoot;
    // A folder of our own per install: nobody else can have put a file under
    // the name that is about to run, or swap it between check and start.
    QTemporaryDir folder(QDir(root).filePath(QString::fromUtf8("quorvalis-webview-setup-XXXXXX")));
    // Permissions are set before the download, so the file is created in a folder already limited
    // to its owner.
    if (!folder.isValid() || !QFile::setPermissions(folder.path(), kOwnerOnly))
        co_return WebRuntimeInstallResult::failure(
            QString::fromUtf8("cannot create a private folder under %1").arg(root));
    const QString file = folder.filePath(QString::fromLatin1(kBootstrapperFileName));

    // Starts as success; only a failing step replaces it, so a run with exit code 0 leaves it as
    // it is.
    WebRuntimeInstallResult result;
    if (const auto failed = co_await download(*install, file)) {
        result = WebRuntimeInstallResult::failure(*failed);
    } else {
        // The check works on the file as written to disk, the same path that is started
        // afterwards.
        QFuture<std::optional<QString>> checking = checkOnWorker(install->verifier, file);
        if (const std::optional<QString> refused = co_await checking) {
            result = WebRuntimeInstallResult::failure(QString::fromUtf8("installer refused (%1)").arg(*refused));
        } else {
            // Built apart: GCC 12 cannot keep an initializer list alive across co_await.
            QStringList arguments;
            arguments << QString::fromUtf8("/silent") << QString::fromUtf8("/install");
            const InstallerRun run = co_await install->runner(file, arguments, options.runLimit);
            // The exit code counts only when the program started and ended in time, so it is
            // tested last.
            if (run.startError)
                result = WebRuntimeInstallResult::failure(
                    QString::fromUtf8("installer did not start (%1)").arg(*run.startError));
            else if (run.timedOut)
                result = WebRuntimeInstallResult::failure(
                    QString::fromUtf8("the Microsoft installer did not finish within 5 minutes"));
            else if (run.exitCode != 0)
                result = WebRuntimeInstallResult::failure(QString::fromUtf8("installer exit %1").arg(run.exitCode));
        }
    }
    // Errors of the removal are of no use to anyone; the folder goes with it.
    QFile::remove(file);
    co_return result;
}

} // namespace

QUrl defaultBootstrapperUrl()
{
    return QUrl(QStringLiteral("https://go.microsoft.com/fwlink/p/?LinkId=2124703"));
}

bool bootstrapperUrlAllowed(const QUrl &url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return allowLoopbackHttp && scheme == u"http" && QHostAddress(url.host()).isLoopback();
}

WebRuntimeInstaller::WebRuntimeInstaller(QNetworkAccessManager &network, Clock &clock, BootstrapperVerifier verifier,
    InstallerRunner runner, WebRuntimeInstallerOptions options)
    : m_network(network)
    , m_clock(clock)
    , m_verifier(std::move(verifier))
    , m_runner(std::move(runner))
    , m_options(std::move(options))
{ }

QCoro::Task<WebRuntimeInstallResult> WebRuntimeInstaller::install()
{
    // After this copy no member is used, so the installer object may go away while the install is
    // still running.
    auto install = std::make_shared<const Install>(Install { m_network, m_clock, m_verifier, m_runner, m_options });
    // Turns exceptions from the download or the runner into a failure result, so callers have one
    // way to learn of an error.
    try {
        co_return co_await runInstall(install);
    } catch (const std::exception &error) {
        co_return WebRuntimeInstallResult::failure(QString::fromUtf8(error.what()));
    }
}

BootstrapperVerifier nativeBootstrapperVerifier()
{
    // Translates the verdict into the verifier's convention: none when the signer was accepted,
    // otherwise the reason.
    return [](const QString &file) -> std::optional<QString> {
        const native::SignatureVerdict verdict
            = native::verifyFileSigner(QDir::toNativeSeparators(file).toStdString(), kBootstrapperSigner);
        if (verdict.trusted)
            return std::nullopt;
        return QString::fromStdString(verdict.reason);
    };
}

InstallerRunner hiddenInstallerRunner()
{
    // The lambda captures nothing and takes its parameters by value, so the suspended coroutine
    // does not depend on the function object that started it.
    return [](QString program, QStringList arguments, std::chrono::milliseconds limit) -> QCoro::Task<InstallerRun> {
        std::vector<std::string> args;
        for (const QString &argument : arguments)
            args.push_back(argument.toStdString());
        const std::optional<native::HiddenProcessResult> ran
            = co_await runHiddenTask(QDir::toNativeSeparators(program).toStdString(), std::move(args), limit);
        InstallerRun run;
        // Exactly one outcome is filled in, which lets the caller test them in turn.
        if (!ran) {
            run.startError = QString::fromUtf8("nothing ran");
        } else if (ran->timedOut) {
            run.timedOut = true;
        } else if (ran->error && ran->exitCode == -1) {
            // An error counts as a failed start only with exit code -1. With an error text and
            // exit code 3 the program did run, so the code 3 is reported instead.
            run.startError = QString::fromStdString(*ran->error);
        } else {
            run.exitCode = ran->exitCode;
        }
        co_return run;
    };
}

} // namespace quorvalis
