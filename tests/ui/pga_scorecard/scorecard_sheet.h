#pragma once

// The scorecard tab alone in its sheet (ScorecardSheet.qml) over a real
// analysis provider: a repository that answers every match with one
// document, the sheet shown at a window size and inner width, and its
// screenshots. QUORVALIS_SCORECARD_QML_DIR and QUORVALIS_SCREENSHOT_DIR name
// the sheet's folder and where grabs go.
#include "core/theme/font_registry.h"
#include "core/utils/icon_helpers.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/pga_scorecard_controller.h"
#include "support/task_probe.h"

#include <QDir>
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

// What a suite drawing the scorecard needs first: the screenshot folder,
// the app's fonts and the rank icons. False when one is missing.
inline bool prepareSuite()
{
    return QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR)) && quorvalis::FontRegistry::registerAppFonts()
        && quorvalis::test::runUntilDone(quorvalis::RankIconHelper::initialize())->done;
}

// The analysis provider the scorecard reads, over a repository that answers
// every match with `repository->answer`, signed in as `player` and installed
// as the scorecard's collaborator while it lives.
class Backend
{
public:
    std::shared_ptr<FakeRepository> repository = std::make_shared<FakeRepository>();
    std::unique_ptr<quorvalis::PGADetailProvider> provider;

    explicit Backend(const QString &player) : m_player(player)
    {
        provider = std::make_unique<quorvalis::PGADetailProvider>(quorvalis::PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return repository; }, nullptr, nullptr });
        provider->updateAuth(QStringLiteral("token-1"), player);
        quorvalis::PgaScorecardController::installCollaborators({ provider.get() });
    }
    ~Backend() { quorvalis::PgaScorecardController::installCollaborators({}); }
    Backend(const Backend &) = delete;
    Backend &operator=(const Backend &) = delete;

    // The document loaded as match `matchId`; false when the provider holds
    // none after the load.
    bool serve(std::shared_ptr<const quorvalis::PGADetailsModel> document, const QString &matchId)
    {
        repository->answer = std::move(document);
        return quorvalis::test::runUntilDone(provider->loadPGADetails(matchId, m_player))->done
            && provider->getPGAForMatch(matchId);
    }

private:
    QString m_player;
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
