#pragma once

// The screens whose controllers QML creates: each gets its collaborators
// here, once, before the shell loads a page of it. A new screen's
// controller is installed here too.

#include <QString>
#include <QVariantMap>

namespace quorvalis {

class AppProviders;
class LessonWebEnvironment;
class RestartLoopGuard;
class Router;
class WebRuntime;
class WindowFocusNotifier;
struct StartupParts;

struct ScreenInputs
{
    AppProviders &providers;
    Router &router;
    // The embedded web engine the lesson viewer opens pages in, and its
    // runtime; none leaves the viewer on its runtime panel.
    WebRuntime *webRuntime = nullptr;
    LessonWebEnvironment *lessonWeb = nullptr;
    // What the game analysis tab's quiet refresh waits on while the app is
    // in the background.
    WindowFocusNotifier *focus = nullptr;
    // Whose warning the settings page's update track switch and reset clear.
    RestartLoopGuard *loopGuard = nullptr;
};

void installScreenCollaborators(const StartupParts &parts, const ScreenInputs &inputs);

// An analytics event, sent in the background (only with telemetry consent).
void logAnalyticsEvent(const QString &name, const QVariantMap &parameters);

} // namespace quorvalis
