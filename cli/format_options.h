// The options of sonavert-cli that set a format's settings (--bitrate, --rate, --quality, ...), made
// from the format table's setting keys: their names, how their values read, their ranges and their
// lines in --help all come from the entries, so a new format brings its options with it.
#pragma once

#include "engine/output_settings.h"

#include <QString>
#include <QStringList>

// Every format option's name, without the dashes, in the order the formats first name them.
QStringList FormatOptionNames();

// Sets the option `name` of the settings' output format from `value`. Empty on success; otherwise the
// usage error ("--bitrate does not apply to FLAC output", "--rate must be ...").
QString ApplyFormatOption(OutputSettings& settings, const QString& name, const QString& value);

// The lines of --help for the format options, one option after another, each value and range as the
// formats that take it state them.
QString FormatOptionsHelp();
