#pragma once

#include <QString>

#include <functional>

namespace quorvalis {

class AppLifecycle;

// The one-line summary of the gating inputs that the performance monitor
// adds to its summaries under kKey.
struct ForegroundGateDiagnostics
{
    static constexpr const char *kKey = "fg_gate";

    // Set by the radar web while it lives: answers "still", "held" or
    // "animating".
    static std::function<QString()> &breathProbe();
    // The application's lifecycle, set where the app is composed.
    static void setLifecycle(AppLifecycle *lifecycle);

    // For example "lifecycle=resumed focus=true tickers=on breath=none";
    // "unavailable" when composing it fails.
    static QString line();
};

} // namespace quorvalis
