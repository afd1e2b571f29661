/*
 * Tells whether the device is online by awaiting the checker given to the constructor.
 */
#include "core/network/network_info.h"

#include <QNetworkInformation>

namespace quorvalis {

NetworkInfo::Checker NetworkInfo::systemChecker()
{
    return []() -> QCoro::Task<bool> {
        // Loaded on first use; if loading fails, the instance stays null and the next call tries
        // again.
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        const QNetworkInformation *info = QNetworkInformation::instance();
        // No backend (headless machines, CI): do not block every request.
        if (!info)
            co_return true;
        const auto reachability = info->reachability();
        // Unknown counts as connected, while Disconnected, Local and Site do not.
        co_return reachability == QNetworkInformation::Reachability::Online
            || reachability == QNetworkInformation::Reachability::Unknown;
    };
}

NetworkInfo::NetworkInfo(Checker checker) : m_checker(std::move(checker))
{ }

QCoro::Task<bool> NetworkInfo::isConnected() const
{
    co_return co_await m_checker();
}

} // namespace quorvalis
