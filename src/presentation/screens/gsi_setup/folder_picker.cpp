#include "presentation/screens/gsi_setup/folder_picker.h"

#include "core/theme/app_theme.h"

#include <QColor>
#include <QFileInfo>
#include <QPalette>
#include <QWindow>
#include <qcorosignal.h>

namespace quorvalis {

QString folderPickerStartFolder(const QStringList &steamLibraries, const QString &home)
{
    for (const QString &library : steamLibraries) {
        if (!library.isEmpty() && QFileInfo(library).isDir())
            return library;
    }
    return home;
}

DialogFolderPicker::DialogFolderPicker(QObject *parent) : QObject(parent)
{ }

DialogFolderPicker::~DialogFolderPicker() = default;

void DialogFolderPicker::setWaiting(bool waiting)
{
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    Q_EMIT waitingChanged();
}

QCoro::Task<std::optional<QString>> DialogFolderPicker::pickFolder(QString title, QString startFolder)
{
    if (m_waiting)
        co_return std::nullopt;
    setWaiting(true);
    // Connected before the request goes out: a dialog may answer at once.
    auto answer = qCoro(this, &DialogFolderPicker::answered, std::chrono::milliseconds(-1));
    Q_EMIT openRequested(title, QUrl::fromLocalFile(startFolder));
    const std::optional<std::tuple<QString, bool>> result = co_await answer;
    if (!result || !std::get<1>(*result) || std::get<0>(*result).isEmpty())
        co_return std::nullopt;
    co_return std::get<0>(*result);
}

void DialogFolderPicker::accept(const QUrl &folder)
{
    if (!m_waiting)
        return;
    setWaiting(false);
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    Q_EMIT answered(path, !path.isEmpty());
}

void DialogFolderPicker::followTheme(QObject *dialog) const
{
    auto *window = dialog ? dialog->property("parentWindow").value<QWindow *>() : nullptr;
    if (!window)
        return;
    // The in-window dialog is a popup the toolkit makes in the dialog's
    // window; a native dialog has none. Its palette object takes a colour per
    // role for every state.
    const QPalette palette = AppTheme::stockControlsPalette();
    for (QObject *child : window->findChildren<QObject *>()) {
        if (!child->inherits("QQuickFolderDialogImpl"))
            continue;
        auto *target = child->property("palette").value<QObject *>();
        if (!target)
            continue;
        for (const auto &[name, role] : AppTheme::stockControlsPaletteRoles())
            target->setProperty(name, palette.color(QPalette::Active, role));
        // The path bar's box is drawn in a fixed white, not from the palette.
        for (QObject *bar : child->findChildren<QObject *>()) {
            if (!bar->inherits("QQuickFolderBreadcrumbBar"))
                continue;
            if (auto *box = bar->property("background").value<QObject *>())
                box->setProperty("color", palette.color(QPalette::Active, QPalette::Base));
        }
    }
}

void DialogFolderPicker::reject()
{
    if (!m_waiting)
        return;
    setWaiting(false);
    Q_EMIT answered(QString(), false);
}

} // namespace quorvalis
