#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvalis {

// The entrance generation over a page: views inside replay their entrances
// when it changes. Views find the nearest one above them (generationOf);
// views outside any page have none and never replay.
class PageEntrance : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int generation READ generation WRITE setGeneration NOTIFY generationChanged)

public:
    explicit PageEntrance(QQuickItem *parent = nullptr);

    int generation() const { return m_generation; }
    void setGeneration(int generation);

    // The nearest PageEntrance above item (item itself excluded), or null.
    static PageEntrance *nearest(const QQuickItem *item);
    static std::optional<int> generationOf(const QQuickItem *item);

Q_SIGNALS:
    void generationChanged();

private:
    int m_generation = 0;
};

} // namespace quorvalis
