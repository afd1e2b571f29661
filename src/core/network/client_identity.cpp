/*
 * Works out the system, architecture and versions of this client, cleans them for HTTP headers and
 * adds them to requests whose host belongs to a configured backend. The first current() or a
 * finished initialize() stores the process-wide identity, and headers() turns it into bytes when a
 * request needs it. One mutex guards both that identity and the host set, which is built on first
 * use. Readers get copies, so the lock is not held while headers are built.
 */
#include "core/network/client_identity.h"

#include "core/config/app_config.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "native/platform.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>

namespace quorvalis {

namespace {

// Both limits count characters. The text they apply to is already reduced to ASCII, so they hold
// for bytes as well.
constexpr qsizetype kMaxHeaderValue = 64;
constexpr qsizetype kMaxUserAgent = 256;

// Removes the characters that would break up the User-Agent text, on top of the cleaning by
// sanitize(): "10.0 (x/y)" becomes "10.0xy". A text with nothing left gives no token.
std::optional<QString> uaToken(const std::optional<QString> &text)
{
    auto clean = ClientIdentity::sanitize(text);
    if (!clean)
        return std::nullopt;
    QString token;
    for (QChar c : *clean) {
        if (c == u'(' || c == u')' || c == u';' || c == u'/' || c.isSpace())
            continue;
        token += c;
    }
    return token.isEmpty() ? std::nullopt : std::optional(token);
}

// Expects lower case, which is how detect() stores the name. An unlisted system keeps its own
// name, cleaned as a token.
QString osDisplayName(const QString &os)
{
    if (os == u"macos")
        return QStringLiteral("macOS");
    if (os == u"windows")
        return QStringLiteral("Windows");
    if (os == u"linux")
        return QStringLiteral("Linux");
    return uaToken(os).value_or(QStringLiteral("unknown"));
}

struct IdentityState
{
    // The mutex is not recursive: code run while it is held must not call current(), setCurrent()
    // or backendHostSet().
    QMutex mutex;
    std::optional<ClientIdentity> current;
    std::optional<QSet<QString>> hosts;
};

IdentityState &identityState()
{
    static IdentityState s;
    return s;
}

QSet<QString> buildHostSet()
{
    QSet<QString> hosts;
    const QStringList addresses {
        AppConfig::productApiBaseUrl(),
        AppConfig::statsApiBaseUrl(),
        AppConfig::statsApiBaseUrl() + QStringLiteral("/v1/benchmark"),
        AppConfig::cloudFunctionsBaseUrl() + QStringLiteral("/dota2-meta-dev"),
        AppConfig::cloudFunctionsBaseUrl(),
        AppConfig::goalSettingBaseUrl(),
        AppConfig::sessionSummaryBaseUrl(),
        AppConfig::lessonsBaseUrl(),
        AppConfig::mainApiBaseUrl(),
        AppConfig::diagnosticsUploadUrl(),
    };
    // Only the host is kept, so the path of an address plays no part and addresses on one server
    // give one entry. Strict parsing leaves out malformed addresses.
    for (const QString &address : addresses) {
        const QUrl url(address, QUrl::StrictMode);
        const QString host = url.host().toLower();
        if (!url.isValid() || host.isEmpty() || isLoopbackHost(host))
            continue;
        hosts.insert(host);
    }
    return hosts;
}

} // namespace

std::optional<QString> ClientIdentity::sanitize(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString kept;
    kept.reserve(text->size());
    // Control characters become spaces, so a line break cannot split a header, and characters
    // beyond ASCII are dropped. simplified() then trims the ends and joins runs of spaces.
    for (QChar c : *text) {
        const char16_t unit = c.unicode();
        if (unit < 32 || unit == 127)
            kept += u' ';
        else if (unit < 127)
            kept += c;
    }
    kept = kept.simplified();
    if (kept.size() > kMaxHeaderValue) {
        // The cut can fall right after a space, so the end is trimmed once more.
        kept.truncate(kMaxHeaderValue);
        while (kept.endsWith(u' '))
            kept.chop(1);
    }
    return kept.isEmpty() ? std::nullopt : std::optional(kept);
}

std::optional<QString> ClientIdentity::parseOsVersion(const QString &os, const QString &versionText)
{
    if (os == u"windows") {
        // Joins version and build: "10.0 (Build 19045)" gives "10.0.19045".
        static const QRegularExpression windows(QStringLiteral("(\\d+\\.\\d+)\\s*\\(Build (\\d+)\\)"));
        const auto match = windows.match(versionText);
        if (match.hasMatch())
            return match.captured(1) + u'.' + match.captured(2);
    } else if (os == u"macos") {
        static const QRegularExpression mac(QStringLiteral("Version (\\d+(?:\\.\\d+)*)"));
        const auto match = mac.match(versionText);
        if (match.hasMatch())
            return match.captured(1);
    }
    // Also serves Windows and macOS texts that their own pattern did not match. "Windows 11
    // Version 23H2 10.0.22631" gives "10.0.22631", since the earlier digits have no dot, and
    // "6.8.0-45-generic" gives "6.8.0".
    static const QRegularExpression generic(QStringLiteral("\\d+\\.\\d+(?:\\.\\d+)?"));
    const auto match = generic.match(versionText);
    if (match.hasMatch())
        return match.captured(0);
    return std::nullopt;
}

QString ClientIdentity::archFromAbi(const QString &abi)
{
    // "windows_x64" gives "x64"; a text without an underscore is used whole.
    const qsizetype underscore = abi.lastIndexOf(u'_');
    return sanitize(underscore < 0 ? abi : abi.mid(underscore + 1)).value_or(QStringLiteral("unknown"));
}

PlatformFacts ClientIdentity::platformFacts()
{
    PlatformFacts facts;
    facts.osName = QString::fromLatin1(native::platformName().data(), qsizetype(native::platformName().size()));
    facts.osVersion = facts.osName == u"windows"
        ? QSysInfo::prettyProductName() + QStringLiteral(" ") + QSysInfo::kernelVersion()
        : QSysInfo::kernelVersion();
    // The ABI names the architecture the way the backend groups clients.
    QString cpu = QSysInfo::currentCpuArchitecture();
    // archFromAbi() cuts at the last underscore, so an unmapped "x86_64" would reach the headers
    // as "64".
    if (cpu == u"x86_64")
        cpu = QStringLiteral("x64");
    else if (cpu == u"i386")
        cpu = QStringLiteral("ia32");
    facts.abi = facts.osName + u'_' + cpu;
    return facts;
}

ClientIdentity ClientIdentity::detect()
{
    return detect(&ClientIdentity::platformFacts);
}

// If the source throws, the result has the system "unknown" and neither version nor architecture,
// so callers still get a usable identity.
ClientIdentity ClientIdentity::detect(const std::function<PlatformFacts()> &factsSource)
{
    ClientIdentity identity;
    PlatformFacts facts;
    try {
        facts = factsSource();
        identity.os = sanitize(facts.osName.toLower()).value_or(QStringLiteral("unknown"));
    } catch (...) {
        identity.os = QStringLiteral("unknown");
        return identity;
    }
    identity.osVersion = parseOsVersion(identity.os, facts.osVersion);
    identity.arch = archFromAbi(facts.abi);
    return identity;
}

ClientIdentity ClientIdentity::current()
{
    IdentityState &s = identityState();
    // Detection runs under the lock, so that threads racing for the first read share one result.
    QMutexLocker lock(&s.mutex);
    if (!s.current)
        s.current = detect();
    return *s.current;
}

void ClientIdentity::setCurrent(ClientIdentity identity)
{
    IdentityState &s = identityState();
    QMutexLocker lock(&s.mutex);
    s.current = std::move(identity);
}

QCoro::Task<> ClientIdentity::initialize(std::function<QCoro::Task<std::optional<QString>>()> versionSource,
    std::function<QCoro::Task<std::optional<qint64>>()> patchSource)
{
    // Platform fields are detected afresh, while version and patch start from the stored identity,
    // so a source that gives nothing leaves them standing.
    ClientIdentity next = detect();
    const ClientIdentity before = current();
    next.appVersion = before.appVersion;
    next.patch = before.patch;
    try {
        if (versionSource) {
            if (auto version = co_await versionSource())
                next.appVersion = *version;
        }
    } catch (...) { }
    // Has its own try block, so that a failed version source does not keep the patch from being
    // read.
    try {
        if (patchSource) {
            if (auto patch = co_await patchSource())
                next.patch = *patch;
        }
    } catch (...) { }
    // Published in one step after both sources are done; until then readers get the earlier
    // identity.
    setCurrent(std::move(next));
}

// With version "1.2.0", Windows "10.0.22631", "x64" and patch 7, the product name is followed by
// "/1.2.0 (Windows 10.0.22631; x64) patch/7". Missing parts are left out together with their
// separators.
QString ClientIdentity::userAgent() const
{
    QString agent = QStringLiteral("Quorvalis");
    if (const auto version = uaToken(appVersion))
        agent += u'/' + *version;
    QStringList platform { osDisplayName(os) };
    if (const auto version = uaToken(osVersion))
        platform << *version;
    QStringList comment;
    const QString platformPart = platform.join(u' ');
    if (!platformPart.isEmpty())
        comment << platformPart;
    if (const auto cpu = uaToken(arch))
        comment << *cpu;
    if (!comment.isEmpty())
        agent += QStringLiteral(" (") + comment.join(QStringLiteral("; ")) + u')';
    if (patch)
        agent += QStringLiteral(" patch/") + QString::number(*patch);
    return agent.left(kMaxUserAgent);
}

ClientIdentity::Headers ClientIdentity::headers() const
{
    Headers headers { { "User-Agent", userAgent().toLatin1() }, { "X-Quorvalis-Client", "desktop" } };
    // A value that is absent, or empty after cleaning, leaves its header out instead of sending it
    // empty.
    const auto add = [&headers](const char *name, const std::optional<QString> &value) {
        if (const auto clean = sanitize(value))
            headers.append({ name, clean->toLatin1() });
    };
    add("X-Quorvalis-App-Version", appVersion);
    add("X-Quorvalis-Patch", patch ? std::optional(QString::number(*patch)) : std::nullopt);
    add("X-Quorvalis-Os", os);
    add("X-Quorvalis-Os-Version", osVersion);
    add("X-Quorvalis-Arch", arch);
    return headers;
}

QSet<QString> backendHostSet()
{
    IdentityState &s = identityState();
    QMutexLocker lock(&s.mutex);
    if (!s.hosts)
        s.hosts = buildHostSet();
    return *s.hosts;
}

void resetBackendHostSet()
{
    IdentityState &s = identityState();
    QMutexLocker lock(&s.mutex);
    // Only empties the cache; the next backendHostSet() call reads the configuration again.
    s.hosts.reset();
}

bool isQuorvalisBackendHost(const QString &host)
{
    const QString lower = host.toLower();
    return !lower.isEmpty() && !isLoopbackHost(lower) && backendHostSet().contains(lower);
}

// Applies the same host test as the interceptor, for callers that have only a URL. Another host or
// a failure gives an empty list.
ClientIdentity::Headers clientIdentityHeadersFor(const QUrl &uri)
{
    try {
        if (isQuorvalisBackendHost(uri.host()))
            return ClientIdentity::current().headers();
    } catch (...) { }
    return {};
}

ClientIdentityInterceptor::ClientIdentityInterceptor(std::function<ClientIdentity()> identity)
    : m_identity(std::move(identity))
{ }

QCoro::Task<InterceptStep> ClientIdentityInterceptor::onRequest(const HttpRequestPtr &request)
{
    try {
        if (isQuorvalisBackendHost(request->url().host())) {
            // The identity is asked for on each matching request, so with the default source a
            // later setCurrent() shows in the next request. A failure here is swallowed and the
            // request goes on.
            for (const auto &[name, value] : m_identity().headers())
                request->headers.set(name, value);
        }
    } catch (...) { }
    co_return InterceptStep::next();
}

} // namespace quorvalis
