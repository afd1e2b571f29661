#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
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

// What an entrance view keeps of the page entrance above it: the generation
// it saw at its first build, and a call when a different one arrives.
class PageEntranceWatch
{
public:
    // Finds the page above target; without one there is no generation and
    // onNewGeneration is never called.
    void attach(const QQuickItem *target, QObject *context, std::function<void()> onNewGeneration);
    std::optional<int> generation() const { return m_generation; }

private:
    QPointer<PageEntrance> m_page;
    std::optional<int> m_generation;
};

} // namespace quorvalis
