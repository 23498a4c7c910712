// The Options dialog's "For Devices" group: what becomes of lossy sources, the highest rate and depth,
// the largest cover, and what else of a source folder goes beside its outputs (files by pattern, the
// playlists). It shows and takes these settings only; the dialog decides when.
#pragma once

#include "settings/settings_store.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;

class DeviceRulesGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit DeviceRulesGroup(QWidget* parent = nullptr);

    void load(const ConverterSettings& settings);
    void take(ConverterSettings& settings) const;
    // What goes beside a folder's outputs needs folders of their own: the layout's choice.
    void setFolderCopiesEnabled(bool enabled);

private:
    QComboBox* m_lossyList = nullptr;
    QComboBox* m_rateList = nullptr;
    QComboBox* m_bitsList = nullptr;
    QComboBox* m_coverList = nullptr;
    QLineEdit* m_copyAlsoEdit = nullptr;
    QWidget* m_copyAlsoLabel = nullptr;
    QCheckBox* m_playlistsBox = nullptr;
};
