#include "settings/view/options_dialog.h"

#include "controls/folder_tree/folder_dialog.h"
#include "controls/text/message_box.h"
#include "controls/window_layout/screen_fit.h"
#include "engine/formats/format_table.h"
#include "settings/view/device_rules_group.h"
#include "settings/view/formats/format_views.h"
#include "settings/view/formats/options_page_rows.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kListCharacters = 50;
// The fourth row's lists, two side by side in the width of one.
constexpr int kShortListCharacters = 12;

} // namespace

COption::COption(ConverterSettings& settings, SettingDescriber describe, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_describe(std::move(describe)) {
    const OptionsPageContext context{m_describe};
    for (const FormatView& view : FormatViews())
        m_pages.push_back(view.createPage(context));
    buildControls();
    OnInitDialog();
}

COption::COption(ConverterSettings& settings, QWidget* parent)
    : COption(settings, EngineValueDescriber(), parent) {}

void COption::buildControls() {
    setWindowTitle(QStringLiteral("Options"));

    auto* filterGroup = new QGroupBox(QStringLiteral("File Type Filter"), this);
    auto* filterRow = new QHBoxLayout(filterGroup);
    const auto addBox = [&](const QByteArray& name, const QString& text) {
        auto* box = new QCheckBox(text, filterGroup);
        box->setObjectName(QLatin1String(name));
        filterRow->addWidget(box);
        return box;
    };
    const auto addFilterBox = [&](const AudioFormatEntry* format) {
        // An output-only format shares its extension with the format that reads those files.
        if (format->filterBit == 0)
            return;
        const QByteArray extension(format->extension);
        // A format of many extensions is named rather than listed; its tooltip lists them.
        const QString text = format->moreExtensions ? QString::fromLatin1(format->menuText)
                                                    : QStringLiteral("*.") + QLatin1String(extension);
        QCheckBox* box = addBox(extension + "Box", text);
        if (format->moreExtensions)
            box->setToolTip(QStringLiteral("*.") + format->sourceExtensions().join(QStringLiteral(" *.")));
        m_filterBoxes.push_back({box, format->filterBit});
    };
    for (const FormatView& view : FormatViews())
        addFilterBox(FindAudioFormat(view.code));
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (!FindFormatView(format.code))
            addFilterBox(&format);
    }
    filterRow->addStretch();

    auto* folderGroup = new QGroupBox(QStringLiteral("Output Folder"), this);
    auto* folderLayout = new QVBoxLayout(folderGroup);
    m_sameAsSource = new QRadioButton(QStringLiteral("Same &As Source"), folderGroup);
    m_sameAsSource->setObjectName(QStringLiteral("sameAsSource"));
    m_saveFilesTo = new QRadioButton(QStringLiteral("Sa&ve Files to"), folderGroup);
    m_saveFilesTo->setObjectName(QStringLiteral("saveFilesTo"));
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_sameAsSource);
    radios->addButton(m_saveFilesTo);
    // Read-only rather than disabled: the folder can still be read in full and copied, but only the
    // browse button chooses it, so it always names a folder the user picked.
    m_folderEdit = new QLineEdit(folderGroup);
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    m_folderEdit->setReadOnly(true);
    m_folderEdit->setMinimumWidth(280);
    m_browseButton = new QPushButton(QStringLiteral("..."), folderGroup);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    m_browseButton->setAccessibleName(QStringLiteral("Browse for the output folder"));
    m_browseButton->setFixedWidth(m_browseButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(m_saveFilesTo);
    saveRow->addWidget(m_folderEdit, 1);
    saveRow->addWidget(m_browseButton);
    folderLayout->addWidget(m_sameAsSource);
    folderLayout->addLayout(saveRow);

    // Where outputs go inside the output folder; position n is the stored layout n.
    m_layoutList = new QComboBox(folderGroup);
    m_layoutList->setObjectName(QStringLiteral("layoutList"));
    m_layoutList->addItems({QStringLiteral(" All Files in the Output Folder"),
                            QStringLiteral(" Keep the Folder Tree of the Added Folders"),
                            QStringLiteral(" Name Files from Their Tags")});
    m_patternEdit = new QLineEdit(folderGroup);
    m_patternEdit->setObjectName(QStringLiteral("patternEdit"));
    m_patternEdit->setToolTip(QStringLiteral(
        "Tags: {artist} {albumartist} {album} {title} {track} {tracktotal} {disc} {disctotal} "
        "{genre} {year} {name} {folder}\n{albumartist|artist|Unknown Artist} takes the first that "
        "is not empty; {track:02} pads the number to two digits."));
    m_previewLabel = new QLabel(folderGroup);
    m_previewLabel->setObjectName(QStringLiteral("previewLabel"));
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setWordWrap(true);
    m_portableBox = new QCheckBox(QStringLiteral("Portable &Names (without \\ : * ? \" < > |)"), folderGroup);
    m_portableBox->setObjectName(QStringLiteral("portableBox"));
    // Position n is the stored choice n.
    m_existingList = new QComboBox(folderGroup);
    m_existingList->setObjectName(QStringLiteral("existingList"));
    m_existingList->addItems({QStringLiteral(" Give the New File a New Name"),
                              QStringLiteral(" Skip the File When Its Output Is Complete and Up to Date")});
    auto* layoutGrid = new QGridLayout;
    layoutGrid->setColumnStretch(1, 1);
    const auto gridLabel = [folderGroup](const QString& marked, QWidget* buddy) {
        auto* label = new QLabel(marked, folderGroup);
        label->setBuddy(buddy);
        return label;
    };
    layoutGrid->addWidget(gridLabel(QStringLiteral("La&yout:"), m_layoutList), 0, 0);
    layoutGrid->addWidget(m_layoutList, 0, 1);
    layoutGrid->addWidget(gridLabel(QStringLiteral("Name &Pattern:"), m_patternEdit), 1, 0);
    layoutGrid->addWidget(m_patternEdit, 1, 1);
    layoutGrid->addWidget(m_previewLabel, 2, 1);
    layoutGrid->addWidget(m_portableBox, 3, 1);
    layoutGrid->addWidget(gridLabel(QStringLiteral("If the Output E&xists:"), m_existingList), 4, 0);
    layoutGrid->addWidget(m_existingList, 4, 1);
    folderLayout->addLayout(layoutGrid);
    connect(m_sameAsSource, &QRadioButton::toggled, this, [this](bool sameAsSource) {
        m_browseButton->setEnabled(!sameAsSource);
        updateLayoutControls();
    });
    connect(m_layoutList, &QComboBox::currentIndexChanged, this, &COption::updateLayoutControls);
    connect(m_patternEdit, &QLineEdit::textChanged, this, &COption::updateLayoutControls);
    connect(m_portableBox, &QCheckBox::toggled, this, &COption::updateLayoutControls);
    // A folder that cannot hold every character makes the names portable.
    connect(m_folderEdit, &QLineEdit::textChanged, this, &COption::updateLayoutControls);
    connect(m_browseButton, &QPushButton::clicked, this, &COption::onBrowse);

    auto* encoderGroup = new QGroupBox(QStringLiteral("Encoder Settings"), this);
    auto* encoderLayout = new QVBoxLayout(encoderGroup);
    // A grid rather than a form layout: a third column holds the "As Source" boxes.
    auto* form = new QGridLayout;
    form->setColumnStretch(1, 1);
    const auto addRow = [form](QLabel* label, QWidget* field) {
        const int row = form->rowCount();
        if (label) {
            // A label's letter moves the focus to its list.
            label->setBuddy(field);
            form->addWidget(label, row, 0);
        }
        form->addWidget(field, row, 1);
    };
    const auto addList = [&](const char* name) {
        auto* list = new QComboBox(encoderGroup);
        list->setObjectName(QLatin1String(name));
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Wide enough for the longest entry, the WMA presets, so the width never changes with the format.
        list->setMinimumContentsLength(kListCharacters);
        return list;
    };
    const auto addLabel = [&](const char* name, const QString& text) {
        auto* label = new QLabel(text, encoderGroup);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    m_formatList = addList("formatList");
    for (const FormatView& view : FormatViews())
        m_formatList->addItem(QString::fromLatin1(view.listText));
    addRow(addLabel("formatLabel", QStringLiteral("Audio &Format:")), m_formatList);
    const auto addSourceBox = [&](const char* name, QComboBox* list, const QString& tip) {
        auto* box = new QCheckBox(QStringLiteral("As Source"), encoderGroup);
        box->setObjectName(QLatin1String(name));
        box->setToolTip(tip);
        form->addWidget(box, form->rowCount() - 1, 2);
        connect(box, &QCheckBox::toggled, list, [list](bool kept) { list->setEnabled(!kept); });
        return box;
    };
    m_frequencyLabel = addLabel("frequencyLabel", QStringLiteral("Sampling Frequency:"));
    m_frequencyList = addList("frequencyList");
    addRow(m_frequencyLabel, m_frequencyList);
    m_frequencySource = addSourceBox("frequencySource", m_frequencyList,
                                     QStringLiteral("Keep each file's own sampling frequency, up to what the "
                                                    "format holds."));
    m_channelLabel = addLabel("channelLabel", QStringLiteral("Bitrate:"));
    m_channelList = addList("channelList");
    addRow(m_channelLabel, m_channelList);
    m_channelSource = addSourceBox("channelSource", m_channelList,
                                   QStringLiteral("Keep each file's own channels (up to 7.1) in their "
                                                  "speaker positions."));
    m_thirdLabel = addLabel("thirdLabel", QStringLiteral("Channel Mode:"));
    m_thirdList = addList("thirdList");
    addRow(m_thirdLabel, m_thirdList);
    m_note = addLabel("note", QStringLiteral("NOTE: The Bitrate is Estimated  for Stereo 44100 Hz."));
    addRow(nullptr, m_note);
    // The fourth row's two short lists share the list column.
    m_fourthLabel = addLabel("fourthLabel", QStringLiteral("Bitrate Mode:"));
    m_fourthList = addList("fourthList");
    m_fourthSideLabel = addLabel("fourthSideLabel", QStringLiteral("Quality:"));
    m_fourthSideList = addList("fourthSideList");
    for (QComboBox* shortList : {m_fourthList, m_fourthSideList})
        shortList->setMinimumContentsLength(kShortListCharacters);
    auto* fourthRow = new QHBoxLayout;
    fourthRow->addWidget(m_fourthList, 1);
    fourthRow->addSpacing(12);
    fourthRow->addWidget(m_fourthSideLabel);
    fourthRow->addWidget(m_fourthSideList, 1);
    {
        const int row = form->rowCount();
        form->addWidget(m_fourthLabel, row, 0);
        form->addLayout(fourthRow, row, 1);
    }
    m_fifthLabel = addLabel("fifthLabel", QStringLiteral("ID3 Tag:"));
    m_fifthList = addList("fifthList");
    addRow(m_fifthLabel, m_fifthList);
    // How many files convert side by side sits with the output settings, where it is looked for.
    m_jobsList = addList("jobsList");
    m_jobsList->addItem(QStringLiteral("Automatic"));
    for (int jobs = 1; jobs <= kMostJobs; ++jobs)
        m_jobsList->addItem(QString::number(jobs));
    addRow(addLabel("jobsLabel", QStringLiteral("Files converted at once:")), m_jobsList);
    // Position n is the stored choice n.
    m_onFailureList = addList("onFailureList");
    m_onFailureList->addItems({QStringLiteral("Stop the Batch"), QStringLiteral("Go On With the Next File")});
    m_onFailureList->setToolTip(
        QStringLiteral("When a file cannot be converted, end the batch there, or convert the other files "
                       "and list the failed ones at the end."));
    addRow(addLabel("onFailureLabel", QStringLiteral("If a File Fai&ls:")), m_onFailureList);
    m_mirrorRemovedList = addList("mirrorRemovedList");
    m_mirrorRemovedList->addItems({QStringLiteral("To the Trash"), QStringLiteral("Deleted")});
    m_mirrorRemovedList->setToolTip(QStringLiteral(
        "Mirror to Output Folder keeps the output folder in step with the folders in the list; "
        "when a source is gone, its output goes to the trash, or is deleted (for a device "
        "without a trash)."));
    addRow(addLabel("mirrorRemovedLabel", QStringLiteral("Mirror's Removals:")), m_mirrorRemovedList);
    m_loudnessList = addList("loudnessList");
    m_loudnessList->addItems({QStringLiteral("Off"), QStringLiteral("Write ReplayGain Tags (Track)"),
                              QStringLiteral("Write ReplayGain Tags (Track and Album)"),
                              QStringLiteral("Normalize Volume (Track)"),
                              QStringLiteral("Normalize Volume (Album)")});
    m_loudnessList->setToolTip(
        QStringLiteral("Measure each file's loudness while converting it and write the gain that players "
                       "level it by, or measure it first and level the converted file itself."));
    addRow(addLabel("loudnessLabel", QStringLiteral("Lou&dness:")), m_loudnessList);
    m_verifyBox = new QCheckBox(QStringLiteral("Verify Each &Output Once It Is Written"), encoderGroup);
    m_verifyBox->setObjectName(QStringLiteral("verifyBox"));
    m_verifyBox->setToolTip(
        QStringLiteral("Decode every output in full after writing it. An output that does "
                       "not give back what was written is removed."));
    addRow(nullptr, m_verifyBox);
    m_chunkedBox = new QCheckBox(QStringLiteral("&Use Every Core for One File"), encoderGroup);
    m_chunkedBox->setObjectName(QStringLiteral("chunkedBox"));
    m_chunkedBox->setToolTip(
        QStringLiteral("When fewer files are left than files converted at once (a single file, the end of "
                       "a batch), encode a FLAC, Opus, MP3 or AAC file in parts on the idle cores too."));
    addRow(nullptr, m_chunkedBox);
    encoderLayout->addLayout(form);
    // The rows a format does not use close up, so the rows below follow its own. The column of the
    // "As Source" boxes keeps its width, and its spacing, when they are hidden: an empty widget holds
    // it on the format's row.
    auto* sourceColumn = new QWidget(encoderGroup);
    sourceColumn->setFixedSize(m_frequencySource->sizeHint().width(), 0);
    form->addWidget(sourceColumn, 0, 2);
    m_encoderForm = form;
    connect(m_formatList, &QComboBox::currentIndexChanged, this, &COption::fillEncoderLists);
    // The preview's extension is the format's, so it follows the list (after the rows are filled).
    connect(m_formatList, &QComboBox::currentIndexChanged, this, &COption::updateLayoutControls);
    for (QComboBox* list :
         {m_frequencyList, m_channelList, m_thirdList, m_fourthList, m_fourthSideList, m_fifthList})
        connect(list, &QComboBox::currentIndexChanged, this, &COption::updateEncoderRows);

    auto* buttons = new QDialogButtonBox(this);
    auto* resetButton = buttons->addButton(QStringLiteral("&Reset"), QDialogButtonBox::ResetRole);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    auto* okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    auto* cancelButton = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(resetButton, &QPushButton::clicked, this, &COption::onReset);
    connect(buttons, &QDialogButtonBox::accepted, this, &COption::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COption::reject);

    // The groups scroll only when the screen is too small for them (a high scale factor); the buttons
    // stay in sight below them.
    auto* groups = new QWidget;
    auto* groupLayout = new QVBoxLayout(groups);
    groupLayout->setContentsMargins({});
    groupLayout->addWidget(filterGroup);
    groupLayout->addWidget(folderGroup);
    groupLayout->addWidget(encoderGroup);
    m_deviceRules = new DeviceRulesGroup(this);
    groupLayout->addWidget(m_deviceRules);
    groupLayout->addStretch(1);
    m_groupArea = new QScrollArea(this);
    m_groupArea->setObjectName(QStringLiteral("groupArea"));
    m_groupArea->setFrameShape(QFrame::NoFrame);
    m_groupArea->setWidgetResizable(true);
    m_groupArea->setWidget(groups);
    m_buttons = buttons;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_groupArea);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fitToScreen();
}

// The dialog keeps a fixed size, the groups' own, unless that would take it past the screen's available
// area; then the groups get what is left beside the buttons and scroll.
void COption::fitToScreen() {
    // Rows shown or hidden since the layouts last ran are not in their sizes yet.
    QWidget* encoderGroup = m_encoderForm->parentWidget();
    m_encoderForm->invalidate();
    encoderGroup->layout()->invalidate();
    encoderGroup->updateGeometry();
    // Room for the format with the most rows, so the dialog keeps its size as the format changes and
    // what a format leaves over sits below the groups.
    const QMargins margins = layout()->contentsMargins();
    const QSize beside(margins.left() + margins.right(), margins.top() + margins.bottom() +
                                                             layout()->spacing() +
                                                             m_buttons->sizeHint().height());
    FitScrollArea(m_groupArea, AvailableClientSize(this) - beside, HiddenRowsHeight(m_encoderForm));
}

void COption::showEvent(QShowEvent* event) {
    // On the screen it opens on, with the frame the window manager gives it; centred on a large owner
    // it could still reach past the screen's edge.
    fitToScreen();
    BoundToScreen(this);
    QDialog::showEvent(event);
}

void COption::OnInitDialog() {
    const int32_t filter = m_settings.ExtensionFilter;
    for (const auto& [box, bit] : m_filterBoxes)
        box->setChecked(filter & bit);

    const bool sameAsSource = m_settings.sameAsSource;
    (sameAsSource ? m_sameAsSource : m_saveFilesTo)->setChecked(true);
    m_browseButton->setEnabled(!sameAsSource);
    m_folderEdit->setText(QDir::toNativeSeparators(m_settings.OutputFolder));
    m_layoutList->setCurrentIndex(m_settings.outputLayout);
    m_patternEdit->setText(m_settings.namePattern);
    m_portableBox->setChecked(m_settings.portableNames);
    m_existingList->setCurrentIndex(m_settings.existingOutputs);
    m_verifyBox->setChecked(m_settings.verifyOutputs);
    m_chunkedBox->setChecked(m_settings.chunked);
    m_onFailureList->setCurrentIndex(m_settings.onFailure);
    m_mirrorRemovedList->setCurrentIndex(m_settings.mirrorRemoved);
    m_loudnessList->setCurrentIndex(m_settings.loudness);
    m_deviceRules->load(m_settings);
    updateLayoutControls();

    int position = -1;
    const std::span<const FormatView> views = FormatViews();
    for (int i = 0; i < int(views.size()); ++i) {
        if (views[size_t(i)].code == m_settings.output.outputFormat)
            position = i;
    }
    {
        // The lists are filled once below, also when the position is the one already selected.
        const QSignalBlocker blocker(m_formatList);
        m_formatList->setCurrentIndex(position);
    }
    fillEncoderLists();
    updateLayoutControls();

    SelectIn(m_jobsList, m_settings.jobs);
}

// Fills the encoder lists with the stored settings of the format now selected, so switching formats
// shows what that format would use, not the choices made for another.
void COption::fillEncoderLists() {
    const int position = m_formatList->currentIndex();
    m_frequencyList->clear();
    m_channelList->clear();
    m_thirdList->clear();
    m_fourthList->clear();
    m_fourthSideList->clear();
    m_fifthList->clear();
    for (QCheckBox* box : {m_frequencySource, m_channelSource}) {
        box->setChecked(false);
        box->setVisible(false);
    }
    if (position >= 0 && position < int(m_pages.size())) {
        m_pages[size_t(position)]->fill(encoderRows(), m_settings.output);
        m_pages[size_t(position)]->update(encoderRows());
    } else {
        ShowRateRows(encoderRows(), false); // no format selected: the rows wait empty
    }
}

void COption::updateEncoderRows() {
    const int position = m_formatList->currentIndex();
    if (position >= 0 && position < int(m_pages.size()))
        m_pages[size_t(position)]->update(encoderRows());
}

EncoderRows COption::encoderRows() const {
    return {m_frequencyLabel, m_frequencyList, m_channelLabel, m_channelList,
            m_thirdLabel,     m_thirdList,     m_note,         m_frequencySource,
            m_channelSource,  m_fourthLabel,   m_fourthList,   m_fourthSideLabel,
            m_fourthSideList, m_fifthLabel,    m_fifthList};
}

void COption::onBrowse() {
    CFolderDialog dialog(QStringLiteral("Specify the Output Folder"), m_settings.OutputFolder, this);
    // The picked folder goes into the edit only. The settings get it in accept, so Cancel still
    // drops it.
    if (dialog.DoModal() == CFolderDialog::IDOK)
        m_folderEdit->setText(QDir::toNativeSeparators(dialog.path()));
}

// Takes effect at once: Cancel afterwards does not bring the old settings back.
void COption::onReset() {
    if (ShowMessageBox(this, {.icon = QMessageBox::Warning,
                              .title = QStringLiteral("Options"),
                              .text = QStringLiteral("Reset ALL Options, Are You Sure?"),
                              .buttons = QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
        return;
    // The file the store reads, under its real name: the file system tells case apart.
    QFile::remove(ConfigFilePath());
    // Must follow the removal, or the old values would be read in again. Messages from loading are
    // shown over this dialog.
    LoadSettings(m_settings, ConfigFilePath(), [this](const QString& text) {
        ShowMessageBox(this,
                       {.icon = QMessageBox::Critical, .title = QStringLiteral("Options"), .text = text});
    });
    // The widgets are refreshed before the signal goes out, so a receiver finds both m_settings
    // and the dialog up to date.
    OnInitDialog();
    emit settingsReset();
}

// Until a previewer is set, there is no preview and accept does not check the name pattern. The
// constructor has already loaded the widgets, so the preview is brought up to date here.
void COption::setNamePreviewer(NamePreviewer previewer) {
    m_previewer = std::move(previewer);
    updateLayoutControls();
}

ConverterSettings COption::layoutSettings() const {
    ConverterSettings settings = m_settings;
    settings.sameAsSource = m_sameAsSource->isChecked();
    settings.OutputFolder = QDir::fromNativeSeparators(m_folderEdit->text());
    settings.outputLayout = std::max(m_layoutList->currentIndex(), 0);
    settings.namePattern = m_patternEdit->text();
    settings.portableNames = m_portableBox->isChecked();
    // The format chosen here, not the stored one: the output's extension is the format's.
    const int position = m_formatList->currentIndex();
    if (position >= 0 && position < int(m_pages.size())) {
        settings.output.outputFormat = FormatViews()[size_t(position)].code;
        m_pages[size_t(position)]->take(encoderRows(), settings.output);
    }
    return settings;
}

// The layout applies inside the output folder; next to their sources, outputs keep their names.
void COption::updateLayoutControls() {
    const bool inFolder = !m_sameAsSource->isChecked();
    const bool fromTags = m_layoutList->currentIndex() == ConverterSettings::NameFromTags;
    m_layoutList->setEnabled(inFolder);
    m_patternEdit->setEnabled(inFolder && fromTags);
    m_portableBox->setEnabled(inFolder);
    if (m_deviceRules)
        m_deviceRules->setFolderCopiesEnabled(inFolder &&
                                              m_layoutList->currentIndex() != ConverterSettings::Flat);
    QString preview;
    QString color;
    if (m_previewer && inFolder) {
        const NamePreview shown = m_previewer(layoutSettings());
        preview = shown.problem.isEmpty() ? shown.path : shown.problem;
        if (!shown.problem.isEmpty())
            color = QStringLiteral("color: red;");
    }
    m_previewLabel->setText(preview);
    m_previewLabel->setStyleSheet(color);
    m_previewLabel->setVisible(!preview.isEmpty());
    // The preview's lines count in the groups' height.
    if (m_groupArea)
        fitToScreen();
}

void COption::accept() {
    const bool sameAsSource = m_sameAsSource->isChecked();
    QString folder = QDir::fromNativeSeparators(m_folderEdit->text());
    // Refused before anything is taken over, so a refusal followed by Cancel leaves every setting as
    // it was.
    if (folder.isEmpty() && !sameAsSource) {
        ShowMessageBox(this, {.icon = QMessageBox::Critical,
                              .title = QStringLiteral("Options"),
                              .text = QStringLiteral("Invalidate Output Folder!")});
        return;
    }
    const ConverterSettings layout = layoutSettings();
    if (m_previewer && !sameAsSource && layout.outputLayout == ConverterSettings::NameFromTags) {
        const QString problem = m_previewer(layout).problem;
        if (!problem.isEmpty()) {
            ShowMessageBox(
                this, {.icon = QMessageBox::Critical, .title = QStringLiteral("Options"), .text = problem});
            return;
        }
    }
    // Outputs are named folder + file name.
    if (!folder.isEmpty() && !sameAsSource && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_settings.outputLayout = layout.outputLayout;
    m_settings.namePattern = layout.namePattern;
    m_settings.portableNames = layout.portableNames;
    TakeFrom(m_settings.existingOutputs, m_existingList);
    m_settings.verifyOutputs = m_verifyBox->isChecked();
    m_settings.chunked = m_chunkedBox->isChecked();
    TakeFrom(m_settings.onFailure, m_onFailureList);
    TakeFrom(m_settings.mirrorRemoved, m_mirrorRemovedList);
    TakeFrom(m_settings.loudness, m_loudnessList);
    m_deviceRules->take(m_settings);

    int32_t filter = 0;
    for (const auto& [box, bit] : m_filterBoxes) {
        if (box->isChecked())
            filter |= bit;
    }
    m_settings.ExtensionFilter = filter;
    m_settings.sameAsSource = sameAsSource;
    m_settings.OutputFolder = folder;

    // A list without a selection leaves its setting alone rather than storing -1.
    const int position = m_formatList->currentIndex();
    if (position >= 0 && position < int(m_pages.size())) {
        m_settings.output.outputFormat = FormatViews()[size_t(position)].code;
        m_pages[size_t(position)]->take(encoderRows(), m_settings.output);
    }
    TakeFrom(m_settings.jobs, m_jobsList);
    QDialog::accept();
}
