#pragma once

class QQmlEngine;

namespace quorvalis {

// The one place that makes the "Quorvalis.Ui" module importable: its files
// live under qrc:/qt/qml, which Qt 6.4 does not search by default; and the
// image providers its views draw with. The app and every QML test call this
// before loading anything.
void configureQmlEngine(QQmlEngine &engine);

} // namespace quorvalis
