#pragma once

// Makes a booted code-push pack's copy of a "Quorvalis.Ui" file win over the
// one built into the binary. The pack is registered under its own resource
// root; every QML, script and resource URL of the module is redirected there
// when the pack holds that file, and a URL inside the pack that the pack
// lacks falls back to the built-in file. Removes itself when destroyed.

#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QString>

class QQmlEngine;

namespace quorvalis {

class CodePushQmlOverlay final : public QQmlAbstractUrlInterceptor
{
public:
    static constexpr auto kModulePath = "/qt/qml/Quorvalis/Ui/";

    // `resourceRoot`: where the pack was registered, such as "/codepush".
    CodePushQmlOverlay(QQmlEngine &engine, QString resourceRoot);
    ~CodePushQmlOverlay() override;

    QUrl intercept(const QUrl &path, DataType type) override;

private:
    QPointer<QQmlEngine> m_engine;
    QString m_root;
};

} // namespace quorvalis
