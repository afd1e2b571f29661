#pragma once

// One message handler for the whole process. Components log through their
// own Q_LOGGING_CATEGORY with the design's line texts, which carry their
// bracketed tag ("[main] ...", "[Backend] ..."): the handler writes the text
// as it is, with no prefix of its own, so the lines read exactly as designed.
//
// Every line first passes the line filter (the secret redactor, once it is
// installed) and then reaches every sink: standard error, the in-memory tail
// and, where the design says, files. Nothing reaches a sink unfiltered.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace quorvalis::logging {

using LineFilter = std::function<QString(const QString &line)>;
using LineSink = std::function<void(QtMsgType type, const QString &line)>;
using SinkId = int;

// Installs the handler (idempotent). Standard error is a sink from the start.
void install();

// Replaces the filter that every line passes before any sink sees it.
void setLineFilter(LineFilter filter);

// Passes `line` through the current filter; for writers that bypass the
// message handler (error-log files) but must not write secrets either.
QString filtered(const QString &line);

SinkId addSink(LineSink sink);
void removeSink(SinkId id);

// Standard error on or off (tests that print a lot turn it off).
void setStderrEnabled(bool enabled);

} // namespace quorvalis::logging
