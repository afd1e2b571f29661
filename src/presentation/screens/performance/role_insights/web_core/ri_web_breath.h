#pragma once

// The breath of a role insights panel's web core. The panel makes one and
// hands it to whichever web it shows, so the breath carries on across mode
// changes; it stands still under reduced motion and is held while the app
// is in the background.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class RiWebBreath : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // 0.15 .. 1.0 while breathing; 0.8 when still.
    Q_PROPERTY(qreal breath READ breath NOTIFY breathChanged)
    Q_PROPERTY(bool still READ still NOTIFY stillChanged)

public:
    explicit RiWebBreath(QObject *parent = nullptr);

    qreal breath() const { return m_breath; }
    bool still() const { return m_still; }

signals:
    void breathChanged();
    void stillChanged();

private:
    qreal m_breath = 0.8;
    bool m_still = false;
};

} // namespace quorvalis
