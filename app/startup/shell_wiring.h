#pragma once

// The shell's wiring: the main layout, the title and app bars, the
// diagnostics report and the window properties the root QML reads. Setting
// "contentActive" last loads the shell's content over all of them.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace quorvalis {

class AppBarController;
class AppProviders;
class AuthProvider;
class CoachPatchService;
class DiagnosticsReport;
class MainLayoutController;
class QuorvalisBackendService;
class Router;
class TitleBarStatus;
class UiScaleKeyFilter;
struct StartupParts;

struct ShellInputs
{
    AppProviders &providers;
    Router &router;
    QQuickWindow &window;
    AuthProvider *auth = nullptr;
    // None: no coach chip, and the report says the coach is not ready.
    QuorvalisBackendService *coach = nullptr;
    CoachPatchService *coachPatch = nullptr;
    // Read by the diagnostics report at each collection.
    std::function<std::optional<quint16>()> webhookPort;
};

struct ShellWiring
{
    ShellWiring();
    ShellWiring(ShellWiring &&) noexcept;
    ShellWiring &operator=(ShellWiring &&) noexcept;
    ~ShellWiring();

    std::unique_ptr<DiagnosticsReport> diagnostics;
    // Reads the router and the providers, which outlive it.
    std::unique_ptr<MainLayoutController> mainLayout;
    std::unique_ptr<UiScaleKeyFilter> keyFilter;
    std::unique_ptr<TitleBarStatus> titleBarStatus;
    std::unique_ptr<AppBarController> appBar;
};

// Also names every location the router reaches in the log and as an
// error-report breadcrumb.
ShellWiring wireShell(const StartupParts &parts, const ShellInputs &inputs);

} // namespace quorvalis
