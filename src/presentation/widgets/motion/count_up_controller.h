/*
 * Lets QML describe a number by value, decimals, prefix and suffix, and read back the text to
 * draw. Progress is held by m_guard and starts in componentComplete; later replays come through
 * the callback given to m_page.
 */
#pragma once

#include "presentation/widgets/motion/entrance_focus_guard.h"
#include "presentation/widgets/motion/page_entrance.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

// The state of a CountUpText: counts its value up from zero on the entrance
// curve, shows the end at once under reduced motion or in the background.
class CountUpController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY textChanged)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals NOTIFY textChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY textChanged)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY textChanged)
    // What is drawn now, and what the accessibility label always says.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString finalText READ finalText NOTIFY textChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit CountUpController(QObject *parent = nullptr);

    // Nothing to prepare, because the run waits until the properties have been set.
    void classBegin() override { }
    void componentComplete() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    qreal value() const { return m_value; }
    void setValue(qreal value);
    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    // Stored in the guard, which turns a negative duration into 0.
    int duration() const { return m_guard.duration(); }
    void setDuration(int ms);
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix);
    QString suffix() const { return m_suffix; }
    void setSuffix(const QString &suffix);
    bool running() const { return m_guard.running(); }

    QString text() const;
    // Ignores progress: with value 87.5, one decimal and suffix "%" it gives "87.5%" while text()
    // is still counting.
    QString finalText() const { return format(m_value); }
    Q_INVOKABLE QString format(qreal value) const;

Q_SIGNALS:
    void targetChanged();
    void durationChanged();
    // Also emitted on progress during a run, so a handler must not take it to mean that value or
    // the format changed.
    void textChanged();
    void runningChanged();

private:
    void replay();

    // Becomes null by itself when the item is destroyed.
    QPointer<QQuickItem> m_target;
    qreal m_value = 0;
    // setDecimals keeps this within 0 to 12.
    int m_decimals = 2;
    QString m_prefix;
    QString m_suffix;
    EntranceFocusGuard m_guard;
    // Declared after m_guard and so destroyed before it, while the guard that replay() uses still
    // exists.
    PageEntranceWatch m_page;
};

} // namespace quorvalis
