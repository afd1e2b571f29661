/*
 * Builds the catalog reply from the scenario alone, so the same scenario gives the same answer
 * each time.
 */
#include "callout_catalog.h"

#include <QJsonDocument>

namespace fakecoach {

HttpReply calloutCatalogReply(const Scenario &scenario)
{
    const QJsonObject shape = scenario.object("callout_catalog");
    HttpReply reply;
    // Takes precedence over the other keys: a dropped connection carries no status or body.
    if (shape.value(QLatin1String("refuse")).toBool(false)) {
        reply.drop = true;
        return reply;
    }
    QJsonObject body { { "status", shape.value(QLatin1String("status")).toString(QStringLiteral("success")) } };
    for (const char *key : { "catalog", "fact_catalog", "capabilities" }) {
        // Values are copied as they are, whatever their JSON type, so a scenario can also send a
        // malformed catalog.
        if (shape.contains(QLatin1String(key)))
            body.insert(QLatin1String(key), shape.value(QLatin1String(key)));
    }
    reply.status = shape.value(QLatin1String("http_status")).toInt(200);
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

} // namespace fakecoach
