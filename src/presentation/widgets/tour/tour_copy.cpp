/*
 * Loads the tour's texts from a bundled JSON resource into one process-wide CopyData and serves
 * them by copy id. load() has to finish before the getters are used, since until then the data is
 * an empty object and each lookup throws. Load failures are runtime_error, while bad ids or fields
 * are logic_error.
 */
#include "presentation/widgets/tour/tour_copy.h"

#include "core/utils/json.h"

#include <QFile>

#include <optional>
#include <stdexcept>

namespace quorvalis {

namespace {

// The bundled document is a few kilobytes; anything far larger is not it.
constexpr qint64 kMaxDocumentBytes = 256 * 1024;

struct CopyData
{
    Json data = Json::object();
    bool loaded = false;
};

CopyData &copyData()
{
    static CopyData d;
    return d;
}

// Anything but a top-level object is refused, so entry() can search by key without checking the
// root again.
Json decode(const QByteArray &document)
{
    QString error;
    std::optional<Json> parsed = parseJson(document, &error);
    if (!parsed || !parsed->is_object())
        throw std::runtime_error("TourCopy: tour_copy_data is not a JSON object: "
            + (error.isEmpty() ? std::string("") : error.toStdString()));
    return std::move(*parsed);
}

std::string quoted(const QString &text)
{
    return '"' + text.toStdString() + '"';
}

// The reference points into the shared data and goes stale once that data is replaced.
const Json &entry(const QString &copyId)
{
    const Json &data = copyData().data;
    const auto found = data.find(copyId.toStdString());
    if (found == data.end() || !found->is_object())
        throw std::logic_error("TourCopy: missing entry " + quoted(copyId)
            + " in tour_copy_data. Did you forget to call TourCopy.load() during app startup, or did you rename a "
              "stop without updating the JSON?");
    return *found;
}

QString stringField(const QString &copyId, const char *field)
{
    const Json &value = jsonAt(entry(copyId), field);
    if (!value.is_string())
        throw std::logic_error("TourCopy: entry " + quoted(copyId) + " is missing required string field "
            + quoted(QString::fromLatin1(field)) + " in tour_copy_data.");
    return toQString(value.get<std::string>());
}

// An absent field and an explicit JSON null both give nullopt; a value of another type, such as a
// number, throws.
std::optional<QString> optionalStringField(const QString &copyId, const char *field)
{
    const Json &object = entry(copyId);
    const auto found = object.find(field);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw std::logic_error("TourCopy: entry " + quoted(copyId) + " field " + quoted(QString::fromLatin1(field))
            + " must be a string (got " + found->type_name() + ") in tour_copy_data.");
    return toQString(found->get<std::string>());
}

} // namespace

// Nothing in the body suspends. An exception is stored in the task and reaches whoever awaits it.
QCoro::Task<> TourCopy::load()
{
    CopyData &d = copyData();
    if (d.loaded)
        co_return;
    QFile file(QStringLiteral(":/quorvalis/tour/tour_copy_data.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("TourCopy: tour_copy_data is not bundled: " + file.errorString().toStdString());
    // Reading one byte past the limit reveals an oversized file without loading it whole: 262145
    // bytes read means too large, 262144 is still accepted.
    const QByteArray document = file.read(kMaxDocumentBytes + 1);
    if (document.size() > kMaxDocumentBytes)
        throw std::runtime_error("TourCopy: tour_copy_data is too large");
    // If decoding throws, neither field has changed, so a later call tries again.
    d.data = decode(document);
    d.loaded = true;
    co_return;
}

bool TourCopy::isLoaded()
{
    return copyData().loaded;
}

QString TourCopy::title(const QString &copyId)
{
    return stringField(copyId, "title");
}

QString TourCopy::body(const QString &copyId)
{
    return stringField(copyId, "body");
}

QString TourCopy::primaryButton(const QString &copyId)
{
    return optionalStringField(copyId, "primary_button_label").value_or(QStringLiteral("Next"));
}

void TourCopy::useDocumentForTesting(const QByteArray &document)
{
    CopyData &d = copyData();
    if (document.isEmpty()) {
        d = CopyData {};
        return;
    }
    // Replaces whatever was loaded and marks it loaded, so a following load() keeps this copy.
    d.data = decode(document);
    d.loaded = true;
}

} // namespace quorvalis
