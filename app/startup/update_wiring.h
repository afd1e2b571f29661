#pragma once

// The updaters' wiring: the coach bundle updater's hooks, the code-push
// platform whose pack boots before any view, and both application updaters.

#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <memory>

class QQmlApplicationEngine;

namespace quorvalis {

class CodePushQmlOverlay;
class HttpCodePushPlatform;
class QuorvalisBackendService;
class RestartLoopGuard;
struct ProductionCoachUpdater;
struct StartupParts;

struct CodePushBoot
{
    CodePushBoot();
    CodePushBoot(CodePushBoot &&) noexcept;
    CodePushBoot &operator=(CodePushBoot &&) noexcept;
    ~CodePushBoot();

    std::unique_ptr<HttpCodePushPlatform> platform;
    // None when the build's own views run.
    std::unique_ptr<CodePushQmlOverlay> overlay;
};

// Before any view loads: the booted pack's QML files must be the ones the
// engine reads, and the guard's mark keeps the pack for later starts.
CodePushBoot bootCodePush(const StartupParts &parts, QQmlApplicationEngine &engine, RestartLoopGuard &guard);

// The coach updater's hooks and both application updaters, before their
// grouped initialisation. What they reach later (the coach, the hotkeys,
// the window) is looked up when they need it: `coach` answers the
// supervisor composed later, none until then.
std::unique_ptr<ProductionCoachUpdater> wireUpdaters(
    const StartupParts &parts, HttpCodePushPlatform *codePush, std::function<QuorvalisBackendService *()> coach);

// The client identity reports carry: this build's version and the booted
// patch's number.
void initClientIdentity();

// The booted patch's number and track, as error-report tags.
QCoro::Task<QVariantMap> readPatchMetadataTags();

} // namespace quorvalis
