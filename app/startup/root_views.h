#pragma once

// The root views the engine can load: the main window, and the two views
// shown in its place when start-up cannot go on.

#include <QString>
#include <QVariantMap>

class QObject;
class QQmlApplicationEngine;

namespace quorvalis {

// Throws when the view does not load. Providers hold their notifications
// until the view is built.
QObject *loadRootView(QQmlApplicationEngine &engine, const QString &file, const QVariantMap &initialProperties);

// Another copy holds the store's lock.
void loadStorageLockedView(QQmlApplicationEngine &engine, const QString &lockFileName);

// A failed start-up; when even this view does not load, the app exits 1.
void loadStartupErrorView(QQmlApplicationEngine &engine, const QString &error, const QString &errorLogPath);

} // namespace quorvalis
