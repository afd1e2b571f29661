#pragma once

// Installs the platform's browser runtime when it is missing: downloads the
// vendor's bootstrapper over https into a private folder of its own, lets
// the native layer check the file's signature, runs it silently with a time
// limit, and removes the file whatever happened.

#include "core/services/web_runtime/web_runtime.h"
#include "core/utils/clock.h"

#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

inline constexpr std::chrono::milliseconds kBootstrapperDownloadLimit = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds kBootstrapperRunLimit = std::chrono::seconds(300);
// The real bootstrapper is under 2 MB; anything far beyond is not it.
inline constexpr qint64 kMaxBootstrapperBytes = 32 * 1024 * 1024;
inline constexpr const char *kBootstrapperFileName = "MicrosoftEdgeWebview2Setup.exe";
inline constexpr const char *kBootstrapperSigner = "Microsoft Corporation";

// "https://go.microsoft.com/fwlink/p/?LinkId=2124703".
QUrl defaultBootstrapperUrl();

// How one run of the installer ended.
struct InstallerRun
{
    int exitCode = -1;
    // The limit passed and the installer was killed.
    bool timedOut = false;
    // Why it did not run at all.
    std::optional<QString> startError;
};

// The refusal reason for a file that must not run; none when it may. Called
// on a worker thread.
using BootstrapperVerifier = std::function<std::optional<QString>(const QString &file)>;
// Runs `program` with `arguments`, killing it when `limit` passes, without
// blocking the calling thread.
using InstallerRunner
    = std::function<QCoro::Task<InstallerRun>(QString program, QStringList arguments, std::chrono::milliseconds limit)>;

struct WebRuntimeInstallerOptions
{
    QUrl bootstrapperUrl = defaultBootstrapperUrl();
    // Where the private folder is made; empty: the system's temporary folder.
    QString tempRoot;
    std::chrono::milliseconds downloadLimit = kBootstrapperDownloadLimit;
    std::chrono::milliseconds runLimit = kBootstrapperRunLimit;
    qint64 maxBytes = kMaxBootstrapperBytes;
    // Tests only: lets the download come over plain http from a literal
    // loopback address. The application never sets it.
    bool allowLoopbackHttp = false;
};

// Whether the bootstrapper may be fetched from `url` (each redirect target
// is asked too): https with a host, or with `allowLoopbackHttp` http from
// 127.0.0.0/8 or ::1.
bool bootstrapperUrlAllowed(const QUrl &url, bool allowLoopbackHttp);

class WebRuntimeInstaller
{
public:
    // `network` and `clock` outlive every install; the rest is copied into
    // each one, so an install runs to its end (and removes its file) even
    // when the installer or its caller goes away meanwhile.
    WebRuntimeInstaller(QNetworkAccessManager &network, Clock &clock, BootstrapperVerifier verifier,
        InstallerRunner runner, WebRuntimeInstallerOptions options = {});

    // Fails with "download failed (HTTP <status>)", "download failed
    // (<reason>)", "download refused (<url>)", "installer refused
    // (<reason>)", "installer did not start (<reason>)", "the Microsoft
    // installer did not finish within 5 minutes" or "installer exit <code>".
    QCoro::Task<WebRuntimeInstallResult> install();

private:
    QNetworkAccessManager &m_network;
    Clock &m_clock;
    BootstrapperVerifier m_verifier;
    InstallerRunner m_runner;
    WebRuntimeInstallerOptions m_options;
};

// The production pieces: the native signature check against the expected
// signer (every file refused outside Windows) and the hidden, kill-on-close
// run of the native layer.
BootstrapperVerifier nativeBootstrapperVerifier();
InstallerRunner hiddenInstallerRunner();

} // namespace quorvalis
