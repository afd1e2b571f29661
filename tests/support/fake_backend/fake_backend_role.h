#pragma once

#include <QDir>
#include <QString>

class QHttpServer;

namespace quorvalis::test {

// One backend role of the fake backend: installs its routes, serving from
// its folder of fixture files.
class FakeBackendRole
{
public:
    virtual ~FakeBackendRole() = default;
    virtual QString name() const = 0;
    virtual void install(QHttpServer &server, const QDir &fixtures) = 0;
};

} // namespace quorvalis::test
