// COption: the Options dialog. Edits the converter's settings in place: the file-type filter, where the
// converted files go, the output format and its encoder settings, and how many files convert at once.
// Nothing is taken over before OK, except Reset, which restores every default at once.
#pragma once

#include "settings/settings_store.h"
#include "settings/view/formats/format_options_page.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DeviceRulesGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

// What an encoder says a value of one of its settings makes (the WMA component describes a profile),
// for a page whose list texts are fixed; empty when it cannot tell, and the page shows its own text.
using SettingDescriber = std::function<QString(int32_t value)>;

// What the layout of the settings makes of the list's selected file: its output path below the output
// folder, or why the name pattern cannot be used (then `path` is empty). Given by the window, which knows
// the list and how outputs are named.
struct NamePreview {
    QString path;
    QString problem;
};
using NamePreviewer = std::function<NamePreview(const ConverterSettings& settings)>;

class COption : public QDialog {
    Q_OBJECT

public:
    // The pages' fixed lists are described by `describe`, which may be empty.
    COption(ConverterSettings& settings, SettingDescriber describe, QWidget* parent = nullptr);
    // The presets are described by the running engine's resources (the writing WMA instance, which
    // knows the profile file); the dialog is modal and opened only while no batch runs, so they are free.
    explicit COption(ConverterSettings& settings, QWidget* parent = nullptr);

    // Shows, under the name pattern, what the layout makes of the selected file, and lets OK refuse a
    // pattern that cannot be used. Without it the preview stays empty and every pattern is taken.
    void setNamePreviewer(NamePreviewer previewer);

    // OK: checks the output folder and the name pattern first and takes over nothing when either is
    // refused; then stores every setting and closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // Reset has put every setting back to its default (also when the dialog is then cancelled); the
    // owner refreshes what it shows of them.
    void settingsReset();

private:
    void buildControls();
    void fitToScreen();
    void OnInitDialog();
    void fillEncoderLists();
    void updateEncoderRows();
    void onBrowse();
    void onReset();
    void updateLayoutControls();
    // The settings as the dialog's layout controls and its chosen format show them.
    ConverterSettings layoutSettings() const;
    EncoderRows encoderRows() const;

    ConverterSettings& m_settings;
    SettingDescriber m_describe;

    // One page per format, at the format list's positions.
    std::vector<std::unique_ptr<FormatOptionsPage>> m_pages;
    // Each format's file-type box and its filter bit.
    std::vector<std::pair<QCheckBox*, int32_t>> m_filterBoxes;
    QRadioButton* m_sameAsSource = nullptr;
    QRadioButton* m_saveFilesTo = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QComboBox* m_layoutList = nullptr;
    QLineEdit* m_patternEdit = nullptr;
    QLabel* m_previewLabel = nullptr;
    QCheckBox* m_portableBox = nullptr;
    QComboBox* m_existingList = nullptr;
    QCheckBox* m_verifyBox = nullptr;
    QCheckBox* m_chunkedBox = nullptr;
    QComboBox* m_onFailureList = nullptr;
    QComboBox* m_mirrorRemovedList = nullptr;
    QComboBox* m_loudnessList = nullptr;
    NamePreviewer m_previewer;
    QComboBox* m_formatList = nullptr;
    QLabel* m_frequencyLabel = nullptr;
    QComboBox* m_frequencyList = nullptr;
    QLabel* m_channelLabel = nullptr;
    QComboBox* m_channelList = nullptr;
    QLabel* m_thirdLabel = nullptr;
    QComboBox* m_thirdList = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_frequencySource = nullptr;
    QCheckBox* m_channelSource = nullptr;
    QLabel* m_fourthLabel = nullptr;
    QComboBox* m_fourthList = nullptr;
    QLabel* m_fourthSideLabel = nullptr;
    QComboBox* m_fourthSideList = nullptr;
    QLabel* m_fifthLabel = nullptr;
    QComboBox* m_fifthList = nullptr;
    QComboBox* m_jobsList = nullptr;
    DeviceRulesGroup* m_deviceRules = nullptr;
    QGridLayout* m_encoderForm = nullptr;
    QScrollArea* m_groupArea = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
