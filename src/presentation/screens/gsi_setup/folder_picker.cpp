#include "presentation/screens/gsi_setup/folder_picker.h"

#include <qcorosignal.h>

namespace quorvalis {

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

QCoro::Task<std::optional<QString>> DialogFolderPicker::pickFolder(QString title)
{
    if (m_waiting)
        co_return std::nullopt;
    setWaiting(true);
    // Connected before the request goes out: a dialog may answer at once.
    auto answer = qCoro(this, &DialogFolderPicker::answered, std::chrono::milliseconds(-1));
    Q_EMIT openRequested(title);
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

void DialogFolderPicker::reject()
{
    if (!m_waiting)
        return;
    setWaiting(false);
    Q_EMIT answered(QString(), false);
}

} // namespace quorvalis
