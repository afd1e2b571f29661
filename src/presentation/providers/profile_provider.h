#pragma once

// Holds the profile screen's account view; it reads the performance
// provider it was built with. Its data arrive with the statistics issue.

#include "presentation/providers/performance_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace quorvalis {

class ProfileProvider : public QObject
{
    Q_OBJECT

public:
    explicit ProfileProvider(PerformanceProvider *performance, QObject *parent = nullptr);

    PerformanceProvider *performanceProvider() const { return m_performance; }
    QString token() const { return m_token; }
    bool isSignedIn() const { return m_isSignedIn; }
    QString steamId() const { return m_steamId; }

    void updateAuth(const QString &token, bool isSignedIn, const QString &steamId);

Q_SIGNALS:
    void authUpdated();

private:
    QPointer<PerformanceProvider> m_performance;
    QString m_token;
    bool m_isSignedIn = false;
    QString m_steamId;
};

} // namespace quorvalis
