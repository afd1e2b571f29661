#pragma once

// Places a tour anchor key on a view from QML:
//   MainTab { TourAnchor.key: "tour_tab_pp" }
// The registry answers which view on screen carries a key; a key whose view
// is gone has none, and the overlay then shows its stop without a spotlight.

#include "presentation/widgets/tour/tour_stop.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class TourAnchorRegistry : public QObject
{
    Q_OBJECT

public:
    static TourAnchorRegistry &instance();

    // The latest view placed under the key that still exists, else null.
    QQuickItem *itemFor(const TourAnchorKey &key) const;

    // The latest placement of a key wins: a page kept alive and its newer
    // copy both carry it, and the newer one is the one on screen.
    void place(const QString &label, QQuickItem *item);
    void remove(const QString &label, QQuickItem *item);

Q_SIGNALS:
    void anchorsChanged(const QString &label);

private:
    QHash<QString, QPointer<QQuickItem>> m_items;
};

class TourAnchorAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)

public:
    explicit TourAnchorAttached(QObject *attachee);
    ~TourAnchorAttached() override;

    QString key() const { return m_key; }
    void setKey(const QString &key);

Q_SIGNALS:
    void keyChanged();

private:
    QPointer<QQuickItem> m_item;
    QString m_key;
};

class TourAnchor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TourAnchor is only an attached property")
    QML_ATTACHED(quorvalis::TourAnchorAttached)

public:
    static TourAnchorAttached *qmlAttachedProperties(QObject *object);
};

} // namespace quorvalis
