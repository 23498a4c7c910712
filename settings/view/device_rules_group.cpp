/*
 * Builds the rows once in the constructor, shows a ConverterSettings in them with load and writes
 * the choices back with take. The three limit lists carry the limit itself as each item's data, so
 * their order and length may change; the lossy list instead relies on its position being the
 * stored value. take reads whatever the widgets show, so load has to come first, or the first
 * entries and empty fields would overwrite the stored settings.
 */
#include "settings/view/device_rules_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <span>

namespace {

// Each list holds "No Limit" (0) and these values; a value that only an edited Config.ini holds gets an
// item of its own when it is shown, so OK keeps it.
constexpr int32_t kRates[] = {44100, 48000, 88200, 96000};
// Besides 0, these are the only depths the store accepts, so a further one here would be put back
// to 0 by ValidateSettings.
constexpr int32_t kBits[] = {16, 24};
// Each side length has to lie within kSmallestCoverLimit..kLargestCoverLimit to survive
// ValidateSettings.
constexpr int32_t kCoverSizes[] = {300, 500, 600, 800, 1000, 1400};

// The number goes in as the item's data and the unit only into its text: "44100 Hz" holds 44100.
// Qt selects the first item added to an empty list, so a new list stands at "No Limit".
QComboBox* LimitList(QWidget* parent, const char* name, std::span<const int32_t> values,
                     const QString& unit) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->addItem(QStringLiteral("No Limit"), 0);
    for (const int32_t value : values)
        list->addItem(QStringLiteral("%1 %2").arg(value).arg(unit), value);
    return list;
}

// Looks the value up by data, not by text. With 22050 the rate list has no match, so "22050 Hz" is
// appended after the five built-in items and selected at position 5. The added item stays, so
// showing the same value again finds it and adds no duplicate.
void ShowLimit(QComboBox* list, int32_t value, const QString& unit) {
    int position = list->findData(value);
    if (position < 0) {
        list->addItem(QStringLiteral("%1 %2").arg(value).arg(unit), value);
        position = list->count() - 1;
    }
    list->setCurrentIndex(position);
}

// A list without a selection counts as no limit, where the lossy list in take leaves its setting
// alone.
int32_t ChosenLimit(const QComboBox* list) {
    return list->currentIndex() < 0 ? 0 : list->currentData().toInt();
}

} // namespace

// The grid has four columns, label and field twice, and only the field columns stretch. Every
// widget has the group as its parent, which deletes it. The fields are created from top to bottom
// because Qt's default tab order follows creation.
DeviceRulesGroup::DeviceRulesGroup(QWidget* parent) : QGroupBox(QStringLiteral("For Devices"), parent) {
    setObjectName(QStringLiteral("deviceRulesGroup"));
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Returns the label because the copy row needs it later, to be greyed together with its field.
    const auto addPair = [&](int row, int column, const char* name, const QString& text,
                             QWidget* field) -> QLabel* {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        // A label's letter moves the focus to its list.
        label->setBuddy(field);
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
        return label;
    };

    m_lossyList = new QComboBox(this);
    m_lossyList->setObjectName(QStringLiteral("lossyList"));
    // Position n is the stored choice n.
    m_lossyList->addItems({QStringLiteral("Convert Them"), QStringLiteral("Copy Lossy Files As They Are")});
    m_lossyList->setToolTip(QStringLiteral(
        "A file whose audio is lossy (MP3, Ogg Vorbis, Opus, AAC, WMA) is converted like any other, or "
        "copied byte for byte under its own extension, so it is not encoded a second time."));
    addPair(0, 0, "lossyLabel", QStringLiteral("Lo&ssy Files:"), m_lossyList);
    // addPair has already put the list into one cell; Qt takes a widget out of its layout before
    // adding it again, so this moves the list to columns 1 to 3.
    grid->addWidget(m_lossyList, 0, 1, 1, 3);

    m_rateList = LimitList(this, "maxRateList", kRates, QStringLiteral("Hz"));
    m_rateList->setToolTip(QStringLiteral("A higher rate goes down to this one, or to 44100 Hz from 88200 "
                                          "Hz under 48000; a lower rate is never raised."));
    addPair(1, 0, "maxRateLabel", QStringLiteral("Highes&t Rate:"), m_rateList);
    m_bitsList = LimitList(this, "maxBitsList", kBits, QStringLiteral("bits"));
    m_bitsList->setToolTip(
        QStringLiteral("FLAC, ALAC and WAV outputs get at most this many bits per sample."));
    addPair(1, 2, "maxBitsLabel", QStringLiteral("Highest Dept&h:"), m_bitsList);

    m_coverList = LimitList(this, "coverSizeList", kCoverSizes, QStringLiteral("px"));
    m_coverList->setToolTip(
        QStringLiteral("An embedded cover larger than this on either side is scaled "
                       "down to fit and stored as JPEG; a smaller one is kept as it is."));
    addPair(2, 0, "coverSizeLabel", QStringLiteral("Largest Cover Si&ze:"), m_coverList);

    m_copyAlsoEdit = new QLineEdit(this);
    m_copyAlsoEdit->setObjectName(QStringLiteral("copyAlsoEdit"));
    m_copyAlsoEdit->setPlaceholderText(QStringLiteral("*.pdf, *.txt"));
    m_copyAlsoEdit->setToolTip(QStringLiteral(
        "The other files of a source folder that match these patterns are copied beside its outputs, "
        "never over a file that is there. Where outputs keep the folder tree or are named from tags."));
    // Kept as a member for setFolderCopiesEnabled; the other labels are never touched again.
    m_copyAlsoLabel =
        addPair(3, 0, "copyAlsoLabel", QStringLiteral("Also Copy Files &Matching:"), m_copyAlsoEdit);
    grid->addWidget(m_copyAlsoEdit, 3, 1, 1, 3);

    m_playlistsBox = new QCheckBox(QStringLiteral("Write the Folders' Playlists B&eside the Outputs"), this);
    m_playlistsBox->setObjectName(QStringLiteral("playlistsBox"));
    m_playlistsBox->setToolTip(QStringLiteral(
        "A source folder's .m3u and .m3u8 playlists are written beside its outputs, each entry pointing at "
        "its output. Where outputs keep the folder tree or are named from tags."));
    grid->addWidget(m_playlistsBox, 4, 0, 1, 4);
}

// May be called again at any time, as each field is set outright and ShowLimit adds only what is
// missing.
void DeviceRulesGroup::load(const ConverterSettings& settings) {
    m_lossyList->setCurrentIndex(settings.lossySources);
    ShowLimit(m_rateList, settings.output.maxSampleRate, QStringLiteral("Hz"));
    ShowLimit(m_bitsList, settings.output.maxBits, QStringLiteral("bits"));
    ShowLimit(m_coverList, settings.output.maxCoverSize, QStringLiteral("px"));
    m_copyAlsoEdit->setText(settings.copyAlso);
    m_playlistsBox->setChecked(settings.writePlaylists);
}

// Writes these six settings and leaves the rest of the structure as it was, so the caller can pass
// one that other parts of the dialog fill too.
void DeviceRulesGroup::take(ConverterSettings& settings) const {
    // Without a selection the index is -1, which must not be stored as a choice.
    if (m_lossyList->currentIndex() >= 0)
        settings.lossySources = m_lossyList->currentIndex();
    settings.output.maxSampleRate = ChosenLimit(m_rateList);
    settings.output.maxBits = ChosenLimit(m_bitsList);
    settings.output.maxCoverSize = ChosenLimit(m_coverList);
    // Text of spaces alone becomes empty, which stands for no patterns.
    settings.copyAlso = m_copyAlsoEdit->text().trimmed();
    settings.writePlaylists = m_playlistsBox->isChecked();
}

// Greys the fields without clearing them. take still reads them, so the patterns and the playlist
// choice outlast a layout that does not use them.
void DeviceRulesGroup::setFolderCopiesEnabled(bool enabled) {
    m_copyAlsoEdit->setEnabled(enabled);
    m_copyAlsoLabel->setEnabled(enabled);
    m_playlistsBox->setEnabled(enabled);
}
