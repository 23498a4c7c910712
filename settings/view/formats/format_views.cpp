/*
 * Pairs each output format's code with its menu command, icon, list text and page factory, and
 * builds the file dialog's filters from these views and the engine's format table. The built-in
 * views are copied into a growable list on first use, and RegisterFormatView appends to it. The
 * first read through FormatViews closes the list for good, since callers then hold spans and
 * pointers into it.
 */
#include "settings/view/formats/format_views.h"

#include "engine/audio_format.h"
#include "engine/formats/format_table.h"
#include "engine/formats/wma/wma_format.h"
#include "settings/view/formats/aac_options_page.h"
#include "settings/view/formats/alac_options_page.h"
#include "settings/view/formats/flac_options_page.h"
#include "settings/view/formats/mp3_options_page.h"
#include "settings/view/formats/ogg_options_page.h"
#include "settings/view/formats/opus_options_page.h"
#include "settings/view/formats/wav_options_page.h"
#include "settings/view/formats/wma_options_page.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace {

// The context is unused but keeps the signature that createPage needs, so the table can name
// Create<Page> directly.
template <typename Page> std::unique_ptr<FormatOptionsPage> Create(const OptionsPageContext&) {
    return std::make_unique<Page>();
}

// A function of its own because this page takes the describer from the context, which may be
// empty.
std::unique_ptr<FormatOptionsPage> CreateWma(const OptionsPageContext& context) {
    return std::make_unique<WmaOptionsPage>(context.describeValue);
}

// The first four command numbers are the format menu's as they have always been.
const std::array<FormatView, 8> kViews = {{
    {AudioFormat::Mp3, 32895, "format-mp3", " MP3  (MPEG-1 Audio Layer 3)", Create<Mp3OptionsPage>},
    {AudioFormat::Ogg, 32902, "format-ogg", " OGG    (Ogg Vorbis)", Create<OggOptionsPage>},
    {AudioFormat::Wav, 32904, "format-wav", " WAV    (Waveform Audio)", Create<WavOptionsPage>},
    {AudioFormat::Wma, 32898, "format-wma", " WMA    (Windows Media Audio)", CreateWma},
    // The formats added since keep those four in their places, and follow them by name.
    {AudioFormat::Aac, 32912, "format-aac", " AAC    (Advanced Audio Coding, M4A)", Create<AacOptionsPage>},
    {AudioFormat::Alac, 32913, "format-alac", " ALAC   (Apple Lossless, M4A)", Create<AlacOptionsPage>},
    {AudioFormat::Flac, 32910, "format-flac", " FLAC   (Free Lossless Audio Codec)", Create<FlacOptionsPage>},
    {AudioFormat::Opus, 32911, "format-opus", " OPUS   (Ogg Opus)", Create<OpusOptionsPage>},
}};

// The table's views, then those registered at start-up; read-only once read, as the format table.
std::vector<FormatView>& Views() {
    static std::vector<FormatView> views(kViews.begin(), kViews.end());
    return views;
}
bool g_viewsRead = false; // on the window's thread only

} // namespace

std::span<const FormatView> FormatViews() {
    // Set on every read, lookups by FindFormatView included, so even one early lookup ends
    // registration.
    g_viewsRead = true;
    return Views();
}

// Appending may move the elements and leave earlier spans and pointers dangling, so a late call
// ends the program through qFatal.
void RegisterFormatView(const FormatView& view) {
    if (g_viewsRead)
        qFatal("RegisterFormatView: the view table has already been read");
    Views().push_back(view);
}

// The first match wins: a registered view that repeats a built-in code is never found here.
const FormatView* FindFormatView(int32_t code) {
    for (const FormatView& view : FormatViews()) {
        if (view.code == code)
            return &view;
    }
    return nullptr;
}

QString FileDialogFilters() {
    QStringList patterns;
    QStringList filters;
    // Feeds both the combined pattern list and the format's own filter; a null format or one
    // without a filter text adds to neither.
    const auto add = [&](const AudioFormatEntry* format) {
        if (!format || !format->dialogFilter)
            return;
        for (const QString& extension : format->sourceExtensions())
            patterns << QStringLiteral("*.") + extension;
        filters << QString::fromLatin1(format->dialogFilter);
    };
    for (const FormatView& view : FormatViews())
        add(FindAudioFormat(view.code));
    // The formats that only read have no view; their files follow the others'.
    for (const AudioFormatEntry& format : AudioFormats()) {
        // Formats with a view were added above and would otherwise be listed twice.
        if (!FindFormatView(format.code))
            add(&format);
    }
    patterns << QStringLiteral("*.cue");
    filters << QStringLiteral("Cue Sheet ( *.cue)");
    // With only MP3 present this begins "Audio Files (*.mp3 *.cue);;", followed by the single
    // filters. arg sees the first part alone, so a percent sign in a filter's text is left as it
    // is.
    return QStringLiteral("Audio Files (%1);;").arg(patterns.join(u' ')) + filters.join(QStringLiteral(";;"));
}

std::function<QString(int32_t value)> EngineValueDescriber() {
    return [](int32_t profile) { return WmaProfileDescription(profile); };
}

QString FormatIconPath(const FormatView& view) {
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(view.icon));
}
