#pragma once

// The key-item section's view data over the held document: the header's
// count and summary, the axis ends and phase markers, and one row per item
// in time order with the left edge of its tile. Items are read again only
// when the document changes; a new width moves the tiles.

#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"
#include "presentation/widgets/pga_v3/pga_v3_document.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quorvalis {

class PgaKeyItemTimelineModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PgaV3Document document READ document WRITE setDocument NOTIFY documentChanged)
    // The timeline's width inside its box.
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)
    // The number of key items, also while the timeline shows none of them.
    Q_PROPERTY(int itemCount READ itemCount NOTIFY documentChanged)
    // "KEY ITEMS · 4".
    Q_PROPERTY(QString title READ title NOTIFY documentChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY documentChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY documentChanged)
    // False for a match without duration or a width that fits no tile.
    Q_PROPERTY(bool shown READ shown NOTIFY placementChanged)
    Q_PROPERTY(qreal trackWidth READ trackWidth NOTIFY placementChanged)
    // The centre x of each phase marker.
    Q_PROPERTY(QVariantList markers READ markers NOTIFY placementChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        TimeSecondsRole,
        ItemIdRole,
        CountRole,
        TileXRole,
        TimeTextRole,
    };
    Q_ENUM(Role)

    explicit PgaKeyItemTimelineModel(QObject *parent = nullptr);

    PgaV3Document document() const { return m_document; }
    void setDocument(const PgaV3Document &document);
    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);

    int itemCount() const { return int(m_items.size()); }
    QString title() const;
    QString summary() const { return m_summary; }
    QString durationText() const;
    bool shown() const { return !m_x.empty(); }
    qreal trackWidth() const;
    QVariantList markers() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void documentChanged();
    void availableWidthChanged();
    void placementChanged();

private:
    void place(bool reset);

    PgaV3Document m_document;
    qreal m_availableWidth = 0;
    std::vector<PgaV3KeyItem> m_items;
    std::vector<qint64> m_times;
    std::vector<QString> m_timeTexts;
    qint64 m_duration = 0;
    QString m_summary;
    std::vector<double> m_x;
};

} // namespace quorvalis
