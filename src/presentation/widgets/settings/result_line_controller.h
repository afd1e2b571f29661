#pragma once

// The outcome of a settings action, shown under it for two seconds: the
// text (empty while nothing is shown) and its colour. Each new text starts
// the two seconds again; after dispose nothing fires.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace quorvalis {

class Clock;
class ClockTimer;

class ResultLineController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kShowTime { 2000 };
    static inline const QColor kMutedColor = QColor::fromRgba(0xFF8FA6C4);
    static inline const QColor kErrorColor = QColor::fromRgba(0xFFFF4D4D);

    // On the system clock.
    explicit ResultLineController(QObject *parent = nullptr);
    explicit ResultLineController(Clock &clock, QObject *parent = nullptr);
    ~ResultLineController() override;

    QString text() const { return m_text; }
    bool shown() const { return !m_text.isEmpty(); }
    QColor color() const { return m_color; }
    bool isDisposed() const { return m_disposed; }

    Q_INVOKABLE void show(const QString &text, bool error = false);
    Q_INVOKABLE void dispose();

Q_SIGNALS:
    void changed();

private:
    void clear();

    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QString m_text;
    QColor m_color = kMutedColor;
    bool m_disposed = false;
};

} // namespace quorvalis
