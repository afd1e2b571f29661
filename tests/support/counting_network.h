#pragma once

// A network access manager that counts the requests it is asked to send:
// what would have left the machine.

#include <QNetworkAccessManager>

namespace quorvalis::test {

class CountingNetwork : public QNetworkAccessManager
{
public:
    int requests = 0;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

} // namespace quorvalis::test
