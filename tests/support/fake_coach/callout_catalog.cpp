#include "callout_catalog.h"

#include <QJsonDocument>

namespace fakecoach {

HttpReply calloutCatalogReply(const Scenario &scenario)
{
    const QJsonObject spec = scenario.object("callout_catalog");
    HttpReply reply;
    if (spec.value(QLatin1String("refuse")).toBool(false)) {
        reply.drop = true;
        return reply;
    }
    QJsonObject body { { "status", spec.value(QLatin1String("status")).toString(QStringLiteral("success")) } };
    for (const char *key : { "catalog", "fact_catalog", "capabilities" }) {
        if (spec.contains(QLatin1String(key)))
            body.insert(QLatin1String(key), spec.value(QLatin1String(key)));
    }
    reply.status = spec.value(QLatin1String("http_status")).toInt(200);
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

} // namespace fakecoach
