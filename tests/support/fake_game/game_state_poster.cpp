/*
 * Sends a made-up match state over HTTP for each integration and logs how the posts ended. start()
 * gives every integration its own repeating timer; each tick runs post(), which builds the body
 * with gameStateBody() and appends one JSON line to the log when the reply finishes. The match
 * clock counts from the poster's construction and is shared by all integrations. Uris are not
 * checked on this path, so the caller has to filter the list with isLoopbackUri() first.
 */
#include "game_state_poster.h"

#include "fake_coach/coach_files.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace fakegame {

namespace {

QJsonObject section(const QString &name, int clock)
{
    if (name == u"provider")
        return { { "name", "Dota 2" }, { "appid", 570 }, { "version", 47 },
            { "timestamp", QDateTime::currentSecsSinceEpoch() } };
    if (name == u"map")
        return { { "name", "start" }, { "matchid", "7400000001" }, { "game_time", clock + 90 }, { "clock_time", clock },
            { "daytime", true }, { "game_state", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS" }, { "paused", false } };
    if (name == u"player")
        return { { "steamid", "76561198000000042" }, { "name", "fake player" }, { "activity", "playing" },
            { "kills", 0 }, { "deaths", 0 }, { "assists", 0 }, { "gold", 600 } };
    if (name == u"hero")
        return { { "id", 2 }, { "name", "npc_dota_hero_axe" }, { "level", 1 }, { "alive", true } };
    // An unknown section still appears in the state, as an empty object.
    return {};
}

} // namespace

QByteArray gameStateBody(const GsiTarget &target, int clock)
{
    QJsonObject state;
    for (const QString &name : target.sections)
        state.insert(name, section(name, clock));
    // Null and empty differ here: an empty token is still sent as an auth block, only a null one
    // leaves it out.
    if (!target.token.isNull())
        state.insert("auth", QJsonObject { { "token", QString::fromUtf8(target.token) } });
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

bool isLoopbackUri(const QString &uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"http" || url.host().isEmpty())
        return false;
    if (url.host().compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // Only literal addresses parse, nothing is looked up, so any other host name ends as a null
    // address and is refused.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

GameStatePoster::GameStatePoster(
    QList<Integration> integrations, QString postLogPath, std::optional<int> intervalMs, QObject *parent)
    : QObject(parent)
    , m_integrations(std::move(integrations))
    , m_postLogPath(std::move(postLogPath))
    , m_intervalMs(intervalMs)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_sinceStart.start();
}

void GameStatePoster::start()
{
    for (const Integration &integration : std::as_const(m_integrations)) {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, integration] { post(integration); });
        // The floor of 20 ms keeps a heartbeat of 0 from firing without pause; 0.5 gives 500 ms.
        timer->start(m_intervalMs.value_or(std::max(20, int(integration.target.heartbeatSeconds * 1000))));
        // The timer first fires after a full interval, so the first post is made by hand.
        post(integration);
    }
}

void GameStatePoster::post(const Integration &integration)
{
    QNetworkRequest request { QUrl(integration.target.uri) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("User-Agent", "Valve/Steam HTTP Client 1.0 (570)");
    // Qt takes a transfer timeout of 0 as none at all; the added millisecond keeps a file's
    // timeout of 0 a real limit.
    request.setTransferTimeout(int(integration.target.timeoutSeconds * 1000) + 1);
    const int clock = int(m_sinceStart.elapsed() / 1000);
    QNetworkReply *reply = m_network->post(request, gameStateBody(integration.target, clock));
    const QString file = integration.file;
    const QString uri = integration.target.uri;
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, uri] {
        reply->deleteLater();
        QJsonObject entry { { "t", fakecoach::nowSeconds() }, { "file", file }, { "uri", uri },
            { "status", reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() } };
        if (reply->error() != QNetworkReply::NoError)
            entry.insert("error", reply->errorString());
        fakecoach::appendJsonLine(m_postLogPath, entry);
    });
}

} // namespace fakegame
