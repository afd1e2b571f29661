#pragma once

// The view models of the hero panel's score-and-bars column and of its
// economy curves. Each takes the tab's held document (and its plain inputs)
// and rebuilds its view data only when the document is another one or an
// input changes.

#include "presentation/widgets/pga_v3/benchmark/pga_v3_benchmark_bars.h"
#include "presentation/widgets/pga_v3/benchmark/pga_v3_sparkline_chart.h"
#include "presentation/widgets/pga_v3/pga_v3_document.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quorvalis {

class PgaDebriefHeroRightModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PgaV3Document document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY viewChanged)
    Q_PROPERTY(QString scoreLogic READ scoreLogic NOTIFY viewChanged)
    Q_PROPERTY(QVariantList bars READ bars NOTIFY viewChanged)

public:
    using QObject::QObject;

    PgaV3Document document() const { return m_document; }
    void setDocument(const PgaV3Document &document);
    QString scoreText() const { return m_view.scoreText; }
    QString scoreLogic() const { return m_view.scoreLogic; }
    QVariantList bars() const { return m_bars; }

Q_SIGNALS:
    void documentChanged();
    void viewChanged();

private:
    PgaV3Document m_document;
    PgaV3BenchmarkPanelView m_view { QStringLiteral("0.00"), {}, {} };
    QVariantList m_bars;
};

struct PgaDebriefEconomyCard
{
    QString label;
    PgaV3SparklineData data;
    QString benchLabel;
    QString durationLabel;
    PgaV3SparklineSummary summary;

    QVariantMap toVariant() const;
};

class PgaDebriefEconomyModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PgaV3Document document READ document WRITE setDocument NOTIFY documentChanged)
    // The comparison rank's name, or empty.
    Q_PROPERTY(QString benchLabel READ benchLabel WRITE setBenchLabel NOTIFY benchLabelChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)

public:
    using QObject::QObject;

    // Net worth, experience, total gold: each whose player series has values.
    static std::vector<PgaDebriefEconomyCard> cardsOf(const PGADetailsModel &document, const QString &benchLabel);

    PgaV3Document document() const { return m_document; }
    void setDocument(const PgaV3Document &document);
    QString benchLabel() const { return m_benchLabel; }
    void setBenchLabel(const QString &label);
    QVariantList cards() const { return m_cards; }

Q_SIGNALS:
    void documentChanged();
    void benchLabelChanged();
    void cardsChanged();

private:
    void rebuild();

    PgaV3Document m_document;
    QString m_benchLabel;
    QVariantList m_cards;
};

} // namespace quorvalis
