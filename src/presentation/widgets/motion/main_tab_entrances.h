#pragma once

#include <QMap>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The per-tab entrance generations of the main tab shell: selecting a
// different tab bumps that tab's generation, so its page replays its
// entrances while the other (kept alive) pages are left alone.
class MainTabEntrances : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    // Tab index (as text, QML's map keys) to generation; absent means 0.
    Q_PROPERTY(QVariantMap generations READ generations NOTIFY generationsChanged)

public:
    using QObject::QObject;

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    QVariantMap generations() const;
    Q_INVOKABLE int generationFor(int index) const { return m_generations.value(index, 0); }

Q_SIGNALS:
    void currentIndexChanged();
    void generationsChanged();

private:
    int m_currentIndex = -1;
    bool m_built = false;
    QMap<int, int> m_generations;
};

} // namespace quorvalis
