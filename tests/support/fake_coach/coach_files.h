#pragma once

// Small file and time helpers shared by the fake coach's writers.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace fakecoach {

// Temporary file plus rename, so a reader never sees half a file.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);
bool writeJsonAtomically(const QString &path, const QJsonObject &object);
void appendJsonLine(const QString &path, const QJsonObject &object);
QString sha256Hex(const QByteArray &bytes);
// Seconds since 1970-01-01 UTC, with a fraction.
double nowSeconds();
// Resident memory of this process in MiB, or -1 when unknown.
double residentMiB();

} // namespace fakecoach
