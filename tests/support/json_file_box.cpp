/*
 * Holds a JSON object in memory and, when it has a path, rewrites the whole file after each put or
 * remove. The constructor reads the file once and get answers from memory, so a box sees what the
 * file held when it was built.
 */
#include "support/json_file_box.h"

#include <QFile>
#include <QSaveFile>

namespace quorvalis::test {

JsonFileBox::JsonFileBox(QString filePath) : m_path(std::move(filePath))
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened, or whose root is not an object, leaves the box with its
        // empty object.
        if (std::optional<Json> json = parseJson(file.readAll()); json && json->is_object())
            m_values = std::move(*json);
    }
}

Json JsonFileBox::get(const QString &key) const
{
    return jsonAt(m_values, toStdString(key));
}

QCoro::Task<> JsonFileBox::put(const QString &key, Json value)
{
    m_values[toStdString(key)] = std::move(value);
    ++m_writes;
    save();
    co_return;
}

QCoro::Task<> JsonFileBox::remove(const QString &key)
{
    m_values.erase(toStdString(key));
    ++m_writes;
    save();
    co_return;
}

void JsonFileBox::save() const
{
    if (m_path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a reader does
    // not meet a half-written record.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(toPrettyJson(m_values));
        file.commit();
    }
}

} // namespace quorvalis::test
