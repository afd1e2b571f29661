#pragma once

// The settings page's state holder: a token (initially empty) and one flag.
// Its sections arrive with the settings issue.

#include <QObject>
#include <QString>

namespace quorvalis {

class SettingsProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QString token() const { return m_token; }
    bool flag() const { return m_flag; }

    void updateAuth(const QString &token);

Q_SIGNALS:
    void authUpdated();

private:
    QString m_token;
    bool m_flag = false;
};

} // namespace quorvalis
