#pragma once

// One voice preview button: the running coach speaks the trimmed text once.
// A button sends one request at a time; while it waits it counts as playing
// and is disabled. When the coach did not take the text, a notice says so.
// An answer that arrives after the button went away is dropped.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class CalloutPreviewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)

public:
    struct Collaborators
    {
        // True only when the coach accepted the text.
        std::function<QCoro::Task<bool>(QString text)> preview;
        // Replaces any notice on screen with this one, for a few seconds.
        std::function<void(const QString &text)> notify;
    };

    static inline const QString kCoachNeededText = QStringLiteral(
        "Voice preview needs the coach running. Open the app with Dota or check your voice settings.");

    explicit CalloutPreviewController(QObject *parent = nullptr);
    CalloutPreviewController(Collaborators collaborators, QObject *parent = nullptr);
    ~CalloutPreviewController() override;

    static void installCollaborators(Collaborators collaborators);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool playing() const { return m_playing; }
    bool enabled() const { return !m_text.trimmed().isEmpty() && !m_playing; }

    Q_INVOKABLE void play();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> playTask(QString text);

    Collaborators m_c;
    QString m_text;
    bool m_playing = false;
};

} // namespace quorvalis
