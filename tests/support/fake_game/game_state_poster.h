#pragma once

// Posts the game's state to every integration the game found, as the game
// does while a match runs: a JSON document of the switched-on sections with
// the file's auth block, to the file's uri, again at every interval (the
// file's heartbeat unless the test gives one). Only
// loopback uris are ever posted to; others are reported and skipped.

#include "gsi_cfg_reader.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>

class QNetworkAccessManager;

namespace fakegame {

struct Integration
{
    QString file; // name of the cfg file
    GsiTarget target;
};

// The state document for one post. `clock` is the match clock in seconds.
QByteArray gameStateBody(const GsiTarget &target, int clock);

// Whether the uri is http on 127.0.0.0/8, ::1 or "localhost".
bool isLoopbackUri(const QString &uri);

class GameStatePoster : public QObject
{
public:
    GameStatePoster(
        QList<Integration> integrations, QString postLogPath, std::optional<int> intervalMs, QObject *parent = nullptr);

    void start();

private:
    void post(const Integration &integration);

    QList<Integration> m_integrations;
    QString m_postLogPath;
    std::optional<int> m_intervalMs;
    QNetworkAccessManager *m_network;
    QElapsedTimer m_sinceStart;
};

} // namespace fakegame
