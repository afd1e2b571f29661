#pragma once

// What a signed-in player's earlier run leaves behind, so that the real
// binary restoring the session lands in the main shell: the account with its
// consent at the fake backend, and the app's own records in its support
// folder.

#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/storage/box.h"
#include "core/services/storage/box_store.h"
#include "support/fake_backend/coach_release_role.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvalis::test {

// The fake backend with every role, its release host offering the fake coach
// at 1.8.3 (zipped into `folder`), listening; none when that failed.
inline std::unique_ptr<FakeBackend> backendOfferingTheFakeCoach(const QString &folder)
{
    const std::optional<FakeCoachZip> zip = packageFakeCoachZip(folder + QStringLiteral("/coach.zip"));
    if (!zip)
        return nullptr;
    auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
    auto release = std::make_unique<CoachReleaseRole>(manifestSigningKey());
    if (!release->addBundle(QStringLiteral("1.8.3"), zip->path))
        return nullptr;
    backend->addRole(std::move(release));
    return backend->listen() != 0 ? std::move(backend) : nullptr;
}

// `token` issued by the fake backend's sign-in host, and the account's
// consent on record at the current legal versions.
inline bool seedSignedInAccount(const QUrl &backend, const QString &token)
{
    return postJson(backend, QStringLiteral("/control/issue-token"),
               QJsonDocument(QJsonObject { { QStringLiteral("token"), token } }).toJson())
        == 200
        && postJson(backend, QStringLiteral("/consent/records"),
               R"({"telemetry_consent":false,"terms_of_use_version":"v1.0","privacy_policy_version":"v1.0",)"
               R"("consent_method":"clickwrap_checkbox"})",
               token.toUtf8())
        == 201;
}

// The licence accepted for `steamId`, the game integration set up with its
// file at `gsiFile` (made empty), and the first sign-in's tour seen (it
// would cover the shell).
inline bool seedSignedInSupport(const QString &support, const QString &steamId, const QString &gsiFile)
{
    QFile cfg(gsiFile);
    if (!cfg.open(QIODevice::WriteOnly) || !QDir().mkpath(support))
        return false;
    BoxStore seed(support);
    seed.openBox(QStringLiteral("eula_box")).putAll({ { QStringLiteral("eula_accepted_") + steamId, true } });
    seed.openBox(QStringLiteral("gsi_box"))
        .putAll({ { QStringLiteral("gsi_configured"), true }, { QStringLiteral("gsi_config_path"), gsiFile } });
    seed.openBox(QStringLiteral("cache_box")).putAll({ { QStringLiteral("welcome_tour_completed"), true } });
    return true;
}

} // namespace quorvalis::test
