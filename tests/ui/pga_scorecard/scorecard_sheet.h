#pragma once

// The scorecard tab alone in its sheet (ScorecardSheet.qml) over a real
// analysis provider: a repository that answers every match with one
// document, the sheet shown at a window size and inner width, and its
// screenshots. QUORVALIS_SCORECARD_QML_DIR and QUORVALIS_SCREENSHOT_DIR name
// the sheet's folder and where grabs go.
#include "data/repositories/pga_detail_repository.h"
#include "presentation/qml_engine.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

#include <memory>

namespace scorecard_sheet {

class FakeRepository final : public quorvalis::PGADetailRepository
{
public:
    std::shared_ptr<const quorvalis::PGADetailsModel> answer;

    // The answer, as the document of the match asked for.
    QCoro::Task<quorvalis::PGADetailResult> fetchMatchAnalysis(QString matchId, QString) override
    {
        auto document = std::make_shared<quorvalis::PGADetailsModel>(*answer);
        document->general_match_info.match_id = matchId.toLongLong();
        co_return quorvalis::PGADetailResult { std::move(document), nullptr };
    }
};

// A sheet file shown with its initial properties and exposed; null with the
// reason in `error` when it did not load.
inline std::unique_ptr<QQuickView> showFile(
    const QString &file, QSize window, const QVariantMap &properties, QString *error)
{
    auto view = std::make_unique<QQuickView>();
    quorvalis::configureQmlEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(window);
    view->setInitialProperties(properties);
    view->setSource(QUrl::fromLocalFile(file));
    if (view->status() != QQuickView::Ready) {
        *error
            = view->errors().isEmpty() ? QStringLiteral("the sheet did not load") : view->errors().first().toString();
        return nullptr;
    }
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) {
        *error = QStringLiteral("the sheet was never exposed");
        return nullptr;
    }
    return view;
}

// The scorecard's sheet, shown and exposed; null with the reason in `error`
// when it did not load.
inline std::unique_ptr<QQuickView> show(QSize window, qreal innerWidth, QString *error)
{
    return showFile(QStringLiteral(QUORVALIS_SCORECARD_QML_DIR "/ScorecardSheet.qml"), window,
        { { QStringLiteral("innerWidth"), innerWidth } }, error);
}

// The window as drawn now, also saved as <name>.png with the screenshots;
// null when it could not be saved.
inline QImage shoot(QQuickView &view, const QString &name)
{
    QTest::qWait(50);
    const QImage image = view.grabWindow();
    return image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")) ? image : QImage();
}

} // namespace scorecard_sheet
