#pragma once

#include "core/services/storage/key_value_box.h"

#include <QString>

namespace quorvalis::test {

// A key-value box for tests: in memory, and kept in a JSON file when given
// one so that separate processes see the same record.
class JsonFileBox final : public KeyValueBox
{
public:
    explicit JsonFileBox(QString filePath = {});

    Json get(const QString &key) const override;
    QCoro::Task<> put(const QString &key, Json value) override;
    QCoro::Task<> remove(const QString &key) override;

    int writes() const { return m_writes; }

private:
    void save() const;

    QString m_path;
    Json m_values = Json::object();
    int m_writes = 0;
};

} // namespace quorvalis::test
