#pragma once

// The one library of the application that links Qt WebEngine, loaded when
// the lesson viewer first needs the engine rather than at start: mapping the
// engine costs the first frame time and memory that no screen before a
// lesson uses. Everything else of the viewer and its runtime stays in the
// application and reaches the engine only through this.

#include <QObject>
#include <QString>
#include <QtPlugin>

namespace quorvalis {

class WebEngineModule
{
public:
    virtual ~WebEngineModule() = default;

    // The bundled Chromium's version; empty when the engine does not say.
    virtual QString chromiumVersion() const = 0;
    // A disk-backed browsing profile with its storage and cache under
    // `folder` and no HTTP cache, owned by `parent`.
    virtual QObject *createLessonProfile(const QString &folder, QObject *parent) = 0;
};

// The module, loaded at the first call (next to the executable, else where
// the build put it); later calls give the same one. Throws a
// std::runtime_error with the loader's reason when it cannot be loaded, and
// tries again at the next call.
WebEngineModule &webEngineModule();

// Whether the module is loaded in this process.
bool webEngineModuleLoaded();

} // namespace quorvalis

#define QuorvalisWebEngineModule_iid "gg.quorvalis.WebEngineModule/1"
Q_DECLARE_INTERFACE(quorvalis::WebEngineModule, QuorvalisWebEngineModule_iid)
