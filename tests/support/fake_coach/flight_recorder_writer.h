#pragma once

// The fake coach's flight recorder: a "QFR1" ring that it rewrites with each
// sample (wrapping at its capacity) and the NDJSON twin it appends to, so the
// application's failure reports have a real trajectory to read.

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

} // namespace fakecoach
