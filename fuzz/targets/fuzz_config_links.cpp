// Start-up's outside texts: the error-report DSN, the environment file, the
// sign-in callback link as a command-line argument, as the deep-link
// channel's argument and as the line a second copy hands over.

#include "core/config/app_config.h"
#include "core/services/telemetry/sentry_client.h"
#include "fuzz_support.h"
#include "runner/instance_handover.h"
#include "startup/deep_link_handler.h"
#include "wait_for.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>
#include <qcorotask.h>

using namespace quorvalis;

namespace {

void checkDsn(const QString &text)
{
    const std::optional<SentryDsn> dsn = SentryDsn::parse(text);
    if (!dsn)
        return;
    fuzz::require(!dsn->publicKey.isEmpty() && !dsn->projectId.isEmpty(), "a parsed DSN names its key and project");
    fuzz::require(dsn->envelopeUrl.isValid(), "a parsed DSN gives a valid address");
}

void checkEnvironmentFile(const QByteArray &bytes)
{
    static fuzz::ScratchFolder folder;
    const QString path = folder.path() + QStringLiteral("/.env");
    fuzz::writeFile(path, bytes);
    fuzz::require(AppConfig::loadEnvironmentFile(path), "a readable file loads");
    // Every setting reads through the file's values.
    AppConfig::mainApiBaseUrl();
    AppConfig::releaseHostBaseUrl();
    AppConfig::staticDataBaseUrl();
    AppConfig::calloutCatalogBaseUrl(41'234);
    checkDsn(AppConfig::sentryDsn());
    AppConfig::clearEnvironment();
}

void checkLinks(const QByteArray &bytes)
{
    // The hand-over line: strict UTF-8, capped, then the callback test.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString line = decoder(bytes);
    const bool accepted = !decoder.hasError() && bytes.size() <= InstanceHandover::kMaxLinkBytes
        && InstanceHandover::isCallbackLink(line);
    if (accepted)
        fuzz::require(
            QUrl(DeepLinkHandler::unwrapQuoted(line)).scheme() == QLatin1String(InstanceHandover::kCallbackScheme),
            "an accepted link has the callback scheme");

    const QString text = QString::fromUtf8(bytes);
    InstanceHandover::callbackLinkIn({ QStringLiteral("quorvalis"), text, text });
    const QString masked = DeepLinkHandler::maskSecrets(text);
    fuzz::require(DeepLinkHandler::maskSecrets(masked) == masked, "a masked link has no secret left to mask");

    DeepLinkHandler handler([](QUrl uri) -> QCoro::Task<> {
        uri.query();
        co_return;
    });
    test::waitFor(handler.handle(QStringLiteral("onDeepLink"), QVariant(text)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkDsn(QString::fromUtf8(bytes));
    checkEnvironmentFile(bytes);
    checkLinks(bytes);
    return 0;
}
