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
#include "support/test_harness_env.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonObject>
#include <QProcessEnvironment>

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
// With `telemetry` the account's record gives telemetry consent, which the
// sign-in adopts.
inline bool seedSignedInAccount(const QUrl &backend, const QString &token, bool telemetry = false)
{
    return postJson(backend, QStringLiteral("/control/issue-token"),
               QJsonDocument(QJsonObject { { QStringLiteral("token"), token } }).toJson())
        == 200
        && postJson(backend, QStringLiteral("/consent/records"),
               QByteArray(R"({"telemetry_consent":)") + (telemetry ? "true" : "false")
                   + R"(,"terms_of_use_version":"v1.0","privacy_policy_version":"v1.0",)"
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

// The coach's download, install, hardware check and start on a loaded machine.
inline constexpr int kCoachReadyLimitMs = 150000;

// What a real binary signed in to the main shell is given beside its
// session in the keyring: the support folder seeded, an env file pointing
// every backend at the fake, and the fake coach's scenario. Declared before
// the app, it ends the coach processes the fake reports after the app.
struct SignedInShell
{
    QString support;
    QString envFile;
    QString reportDir;
    QProcessEnvironment extra;

    SignedInShell() = default;
    SignedInShell(const SignedInShell &) = delete;
    SignedInShell &operator=(const SignedInShell &) = delete;
    ~SignedInShell()
    {
        if (reportDir.isEmpty())
            return;
        const QJsonObject report = readFakeCoachReport(reportDir);
        endProcessByPid(report.value(QStringLiteral("grandchild_pid")).toInteger());
        endProcessByPid(report.value(QStringLiteral("pid")).toInteger());
    }
};

// Fills `shell` for `steamId` under `folder`; `envLines` go to the env file
// after the backend's addresses, `scenario` adds to (or overrides) the fake
// coach's scenario. False when a file could not be written.
inline bool prepareSignedInShell(SignedInShell &shell, const QString &folder, const QUrl &backend,
    const QString &steamId, const QByteArray &envLines = {}, const QJsonObject &scenario = {})
{
    shell.support = folder + QStringLiteral("/support");
    if (!seedSignedInSupport(shell.support, steamId, folder + QStringLiteral("/gamestate_integration_quorvalis.cfg")))
        return false;
    QFile env(folder + QStringLiteral("/test.env"));
    const QByteArray base = backend.toString(QUrl::StripTrailingSlash).toUtf8();
    if (!env.open(QIODevice::WriteOnly)
        || env.write("MAIN_API_URL=" + base + "\nRELEASE_HOST_URL=" + base + "\nCLOUD_FUNCTIONS_URL=" + base + "\n"
               + envLines)
            < 0)
        return false;
    shell.envFile = env.fileName();
    shell.reportDir = folder + QStringLiteral("/coach-report");
    QJsonObject coachScenario { { QStringLiteral("report_dir"), shell.reportDir },
        { QStringLiteral("max_lifetime_ms"), kCoachReadyLimitMs + 60000 } };
    for (auto it = scenario.begin(); it != scenario.end(); ++it)
        coachScenario.insert(it.key(), it.value());
    QFile scenarioFile(folder + QStringLiteral("/scenario.json"));
    if (!scenarioFile.open(QIODevice::WriteOnly) || scenarioFile.write(QJsonDocument(coachScenario).toJson()) < 0)
        return false;
    shell.extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), shell.envFile);
    shell.extra.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenarioFile.fileName());
    // Other tests' coaches on this machine are not this app's leftovers.
    markTestHarness(shell.extra);
    return true;
}

} // namespace quorvalis::test
