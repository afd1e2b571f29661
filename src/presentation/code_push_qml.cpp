/*
 * Redirects module URLs between the built-in resources and a pack, in both directions, after
 * checking which file exists.
 */
#include "presentation/code_push_qml.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QUrl>

namespace quorvalis {

CodePushQmlOverlay::CodePushQmlOverlay(QQmlEngine &engine, QString resourceRoot)
    : m_engine(&engine), m_root(std::move(resourceRoot))
{
    // Module paths begin with a slash, so "/codepush/" is stored as "/codepush"; otherwise the
    // joined path would hold a double slash and the prefix test in intercept() would miss.
    while (m_root.endsWith(u'/'))
        m_root.chop(1);
    engine.addUrlInterceptor(this);
}

CodePushQmlOverlay::~CodePushQmlOverlay()
{
    if (m_engine)
        m_engine->removeUrlInterceptor(this);
}

QUrl CodePushQmlOverlay::intercept(const QUrl &url, DataType type)
{
    // The module's qmldir stays the built-in one: it registers the C++ types.
    if (type == QmldirFile || url.scheme() != u"qrc")
        return url;
    const QString path = url.path();
    const QLatin1String module(kModulePath);
    QUrl moved = url;
    if (path.startsWith(module)) {
        if (QFileInfo::exists(u':' + m_root + path))
            moved.setPath(m_root + path);
    } else if (path.startsWith(m_root + module)) {
        if (!QFileInfo::exists(u':' + path))
            moved.setPath(path.mid(m_root.size()));
    }
    return moved;
}

} // namespace quorvalis
