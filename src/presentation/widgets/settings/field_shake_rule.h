#pragma once

// When a settings field shakes: each time its error turns to a new text
// that is not empty. The error a field is built with, and an error being
// cleared, never shake.

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class SettingsFieldShake : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit SettingsFieldShake(QObject *parent = nullptr) : QObject(parent) { }
    // Built with `initialError` (from C++).
    explicit SettingsFieldShake(const QString &initialError, QObject *parent = nullptr);

    QString error() const { return m_error; }
    void setError(const QString &error);
    int count() const { return m_count; }

    void classBegin() override { m_building = true; }
    void componentComplete() override { m_building = false; }

Q_SIGNALS:
    void errorChanged();
    void countChanged();

private:
    QString m_error;
    int m_count = 0;
    bool m_building = false;
};

} // namespace quorvalis
