#pragma once

// The code-push service of this app, served from "CODE_PUSH_URL":
//   GET <base>/codepush/<track>/<app version>/index.json   (signed index)
//   GET <base>/codepush/<track>/<app version>/patch-<n>.rcc (the pack)
// A pack is a binary Qt resource file of the "Quorvalis.Ui" module's files
// under the module's own resource paths. It is staged only when its size
// and SHA-256 match the signed index; at the next start `boot` checks the
// staged pack again (signature, version, hash) and registers it before the
// root view loads. A pack whose run died before the boot-stable mark is
// dropped at the following start and not staged again; a run that quits in
// order before the mark keeps it.
//
// Its folder holds "staged/" and "current/" (each "pack.rcc", "index.json",
// "index.sig"), "current/booting" while a boot is not yet stable, and
// "rejected.json" (patches dropped for this app version).

#include "core/services/app_update/code_push/code_push_index.h"
#include "core/services/app_update/code_push/code_push_platform.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

class Clock;

struct HttpCodePushSettings
{
    QUrl baseUrl;
    QByteArray signingKey;
    QString folder;
    QString appVersion; // formatAppVersion of the running package

    // "CODE_PUSH_URL", codePushSigningKey() and "<appSupportFolder>/code_push".
    static HttpCodePushSettings fromConfig(const QString &appSupportFolder, const QString &appVersion);
};

class HttpCodePushPlatform final : public CodePushPlatform
{
public:
    static constexpr std::chrono::seconds kIndexLimit { 15 };
    static constexpr std::chrono::seconds kPackLimit { 300 };
    // Where a booted pack's files are mapped; its module files appear under
    // "<root>/qt/qml/Quorvalis/Ui/".
    static constexpr auto kResourceRoot = "/codepush";

    struct Boot
    {
        std::optional<int> patchNumber;
        QString resourceRoot; // empty when no pack was registered
    };

    HttpCodePushPlatform(HttpCodePushSettings settings, QNetworkAccessManager &network, Clock &clock);
    ~HttpCodePushPlatform() override;

    // Once, before any view loads: promotes a staged pack that still checks
    // out, drops one whose last boot missed the stable mark, and registers
    // the current pack. Never throws.
    Boot boot();
    // The boot-stable mark of this run: the booted pack is kept from now on.
    void markBootStable();
    // This run ends in order before its boot-stable mark (the player closed
    // the window early): the pack did not fail, so its boot is no longer
    // pending and the next start boots it again. Only a run that dies
    // before the mark leaves the pack to be dropped.
    void markQuitBeforeStable();

    bool isAvailable() const override;
    std::optional<int> readCurrentPatch() const override;
    std::optional<int> readNextPatch() const override;
    QCoro::Task<CodePushCheck> checkForUpdates(QString track) override;
    QCoro::Task<> update(QString track) override;

    QUrl indexUrl(const QString &track) const;
    QUrl packUrl(const QString &track, int patchNumber) const;

private:
    struct FetchedIndex
    {
        CodePushIndex index;
        QByteArray body;
        QByteArray signature;
    };
    QCoro::Task<FetchedIndex> fetchIndex(QString track);
    bool isRejected(int patchNumber) const;
    void reject(int patchNumber);
    QString path(const QString &name) const;

    HttpCodePushSettings m_settings;
    QNetworkAccessManager &m_network;
    Clock &m_clock;
    Boot m_boot;
    QString m_registeredFile;
};

} // namespace quorvalis
