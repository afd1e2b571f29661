#pragma once

// The guided tour's texts (title, body and button label per stop), from a
// JSON document compiled into the application.

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

namespace quorvalis {

class TourCopy
{
public:
    // Decodes the bundled copy; only the first call decodes. Throws when the
    // document cannot be read or is not a JSON object.
    static QCoro::Task<> load();
    static bool isLoaded();

    // The entry's texts. A missing entry or a missing or mistyped field is a
    // programming error: std::logic_error with a message naming it.
    static QString title(const QString &copyId);
    static QString body(const QString &copyId);
    // "Next" when the entry gives none.
    static QString primaryButton(const QString &copyId);

    // Tests: decode this document in place of the bundled one (an empty
    // array forgets the copy, as before the first load).
    static void useDocumentForTesting(const QByteArray &document);
};

} // namespace quorvalis
