#pragma once

// What both callout editors hold beside their timing: the message, the
// roles, the delivery flags the coach offers, and the message and form
// errors with the shake counter that rises at every form error.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

class CalloutDraftBase : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QStringList roles READ roles WRITE setRoles NOTIFY changed)
    Q_PROPERTY(bool chime READ chime WRITE setChime NOTIFY changed)
    Q_PROPERTY(bool quietGate READ quietGate WRITE setQuietGate NOTIFY changed)
    Q_PROPERTY(bool offersChime READ offersChime CONSTANT)
    Q_PROPERTY(bool offersQuietGate READ offersQuietGate CONSTANT)
    Q_PROPERTY(QString messageError READ messageError NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
    Q_PROPERTY(int shakeCount READ shakeCount NOTIFY changed)

public:
    QString text() const { return m_text; }
    void setText(const QString &text);
    QStringList roles() const { return m_roles; }
    void setRoles(const QStringList &roles);
    bool chime() const { return m_chime; }
    void setChime(bool on);
    bool quietGate() const { return m_quietGate; }
    void setQuietGate(bool on);
    bool offersChime() const { return m_capabilities.contains(QStringLiteral("chime")); }
    bool offersQuietGate() const { return m_capabilities.contains(QStringLiteral("quiet_gate")); }
    QString messageError() const { return m_messageError; }
    QString formError() const { return m_formError; }
    int shakeCount() const { return m_shakeCount; }

Q_SIGNALS:
    void changed();

protected:
    CalloutDraftBase(QSet<QString> capabilities, QObject *parent);

    // The trimmed message when it may be spoken; else its error shows under
    // the field, the form error is cleared and none is returned.
    std::optional<QString> checkedText();
    void fail(const QString &message);

    QString m_text;
    QStringList m_roles { QStringLiteral("all") };
    bool m_chime = false;
    bool m_quietGate = false;

private:
    QSet<QString> m_capabilities;
    QString m_messageError;
    QString m_formError;
    int m_shakeCount = 0;
};

} // namespace quorvalis
