/*
 * Makes the type scale and the tones readable from QML as two singletons. Neither holds state: the
 * static getters forward to PerfType and the perfTone functions. A tone crosses into QML as a
 * plain int and is turned back into a PerfTone by toneAt() before its colour is looked up.
 */
#pragma once

#include "presentation/screens/performance/skin/perf_skin.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// QML knows this class as PerfType; in C++ that name already belongs to the struct it forwards to.
// The properties are CONSTANT, so bindings are not told of a change and each getter must keep
// returning the same value.
class PerfTypeQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PerfType)
    QML_SINGLETON
    Q_PROPERTY(quorvalis::TextStyle body READ body CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle bodyStrong READ bodyStrong CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle number READ number CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle numberLg READ numberLg CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle numberXl READ numberXl CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle title READ title CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle headline READ headline CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle eyebrow READ eyebrow CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle chip READ chip CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle tag READ tag CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle tagNumber READ tagNumber CONSTANT)

public:
    using QObject::QObject;

    static TextStyle body() { return PerfType::body(); }
    static TextStyle bodyStrong() { return PerfType::bodyStrong(); }
    static TextStyle number() { return PerfType::number(); }
    static TextStyle numberLg() { return PerfType::numberLg(); }
    static TextStyle numberXl() { return PerfType::numberXl(); }
    static TextStyle title() { return PerfType::title(); }
    static TextStyle headline() { return PerfType::headline(); }
    static TextStyle eyebrow() { return PerfType::eyebrow(); }
    static TextStyle chip() { return PerfType::chip(); }
    static TextStyle tag() { return PerfType::tag(); }
    static TextStyle tagNumber() { return PerfType::tagNumber(); }
};

// QML reads a tone as its index (PerfTone.radiant) and asks for its colours.
class PerfToneQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PerfTone)
    QML_SINGLETON
    Q_PROPERTY(int neutral READ neutral CONSTANT)
    Q_PROPERTY(int radiant READ radiant CONSTANT)
    Q_PROPERTY(int dire READ dire CONSTANT)
    Q_PROPERTY(int warn READ warn CONSTANT)
    Q_PROPERTY(int signal READ signal CONSTANT)

public:
    using QObject::QObject;

    // The numbers follow the enum's declared order, from neutral at 0 to signal at 4. Reordering
    // the enum changes them, which matters to QML that stores a number instead of using these
    // names.
    static int neutral() { return int(PerfTone::neutral); }
    static int radiant() { return int(PerfTone::radiant); }
    static int dire() { return int(PerfTone::dire); }
    static int warn() { return int(PerfTone::warn); }
    static int signal() { return int(PerfTone::signal); }

    // An index outside the tones reads as neutral.
    Q_INVOKABLE static QColor color(int tone) { return perfToneColor(toneAt(tone)); }
    Q_INVOKABLE static QColor text(int tone) { return perfToneText(toneAt(tone)); }

private:
    // The check precedes the cast and relies on signal being the last tone: 4 gives signal, while
    // -1 and 5 give neutral. A tone declared after signal would read as neutral until this bound
    // is moved.
    static PerfTone toneAt(int tone)
    {
        return tone >= 0 && tone <= int(PerfTone::signal) ? PerfTone(tone) : PerfTone::neutral;
    }
};

} // namespace quorvalis
