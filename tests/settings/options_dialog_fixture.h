// The Options dialog tests' shared fixture: the dialog opened over a settings store and driven
// through its real widgets, the answerer of its message boxes, and a WMA component of the test's own.
#pragma once

#include "engine/formats/wma/wma_format.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"
#include "settings/view/formats/format_views.h"
#include "settings/view/formats/wma_presets.h"
#include "settings/view/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace optionsdialogtest {

// Answers every message box that comes up while it lives, and keeps what they said.
class BoxAnswerer : public QObject {
public:
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                icons << box->icon();
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                else
                    box->reject();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Every value the dialog can change, named, so a difference shows which one.
inline QStringList Snapshot(const ConverterSettings& s) {
    const OutputSettings& o = s.output;
    QStringList values;
    const auto add = [&](const char* name, const QString& value) {
        values << QLatin1String(name) + QLatin1Char('=') + value;
    };
    add("outputFormat", QString::number(o.outputFormat));
    add("wavSubFormat", QString::number(o.wavSubFormat));
    add("wavRateIndex", QString::number(o.wavRateIndex));
    add("wavChannels", QString::number(o.wavChannels));
    add("mp3BitrateIndex", QString::number(o.mp3BitrateIndex));
    add("mp3ChannelMode", QString::number(o.mp3ChannelMode));
    add("mp3RateIndex", QString::number(o.mp3RateIndex));
    add("wmaProfileIndex", QString::number(o.wmaProfileIndex));
    add("oggChannels", QString::number(o.oggChannels));
    add("oggRateIndex", QString::number(o.oggRateIndex));
    add("oggQuality", QString::number(o.oggQuality));
    add("sameAsSource", QString::number(s.sameAsSource));
    add("ExtensionFilter", QString::number(s.ExtensionFilter));
    add("OutputFolder", s.OutputFolder);
    add("LastFolder", s.LastFolder);
    add("jobs", QString::number(s.jobs));
    add("lossySources", QString::number(s.lossySources));
    add("maxSampleRate", QString::number(o.maxSampleRate));
    add("maxBits", QString::number(o.maxBits));
    add("maxCoverSize", QString::number(o.maxCoverSize));
    add("copyAlso", s.copyAlso);
    add("writePlaylists", QString::number(s.writePlaylists));
    return values;
}

// Settings far from the defaults in every value.
inline ConverterSettings Edited() {
    ConverterSettings s = DefaultSettings();
    s.output = {AudioFormat::Wav, 0, 3, 2, 4, 4, 5, 9, 20, 1, 6, 9};
    s.sameAsSource = true;
    s.ExtensionFilter = 5;
    s.OutputFolder = QStringLiteral("/srv/converted/");
    s.LastFolder = QStringLiteral("/srv/music");
    s.jobs = 3;
    s.lossySources = ConverterSettings::CopyLossy;
    s.output.maxSampleRate = 48000;
    s.output.maxBits = 16;
    s.output.maxCoverSize = 600;
    s.copyAlso = QStringLiteral("*.pdf");
    s.writePlaylists = true;
    return s;
}

struct Dialog {
    COption dialog;
    explicit Dialog(ConverterSettings& settings, SettingDescriber describe = {})
        : dialog(settings, std::move(describe)) {
        dialog.show();
    }
    template <typename T> T* find(const char* name) {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }
    QComboBox* list(const char* name) { return find<QComboBox>(name); }
    QString labelText(const char* name) { return find<QLabel>(name)->text(); }
    bool shown(const char* name) { return !find<QWidget>(name)->isHidden(); }
    void clickOk() { find<QPushButton>("okButton")->click(); }
    // Picks the format in the format list, as the user does.
    void choose(int32_t code) {
        const std::span<const FormatView> views = FormatViews();
        for (size_t i = 0; i < views.size(); ++i) {
            if (views[i].code == code)
                list("formatList")->setCurrentIndex(int(i));
        }
    }
};

// The set-up every case of these tests shares.
class OptionsDialogFixture : public QObject {
protected:
    QTemporaryDir m_config;

    void setUpCase() {
        // Config.ini and the component registry go to a folder of this test's own.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY(ConfigFilePath().startsWith(m_config.path()));
    }
};

} // namespace optionsdialogtest
