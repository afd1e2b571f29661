#pragma once

// The fake coach's diagnostics files: the flight recorder, a "QFR1" ring that
// it rewrites with each sample (wrapping at its capacity) and the NDJSON twin
// it appends to, so the application's failure reports have a real trajectory
// to read; and the spool of events for the application to relay.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

namespace fakecoach {

class FlightRecorderWriter : public QObject
{
    Q_OBJECT

public:
    // `options`: the scenario's "flight_recorder" object (README.md).
    FlightRecorderWriter(QString runtimeDir, QJsonObject options, QObject *parent = nullptr);

private:
    void sample();

    QString m_runtimeDir;
    QJsonObject m_options;
    QByteArray m_ring;
    int m_written = 0;
};

// The error events the coach could not send itself, one "spool/<n>.json"
// per entry of the scenario's "spool" list.
void writeSpool(const QString &runtimeDir, const QJsonArray &entries);

} // namespace fakecoach
