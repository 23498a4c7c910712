// Starting the engine without a window: the messages for a missing or broken registration of the WMA
// component and for a missing profile file, in the order and with the texts the front ends show.
#include "batch/engine_startup.h"
#include "engine/audio_format.h"
#include "engine/formats/format_table.h"
#include "engine/formats/wma/wma_resources.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Kind = StartupMessage::Kind;

// These two texts are compared whole, line break included, and are also what `messages` tells the
// kinds of message apart by.
const QString kCreateError =
    QStringLiteral("Error on CreateInstance ActiveX WMAFile2!\nRun \"mendkit\" to fix it.");
const QString kInitError =
    QStringLiteral("Error on Initializing ActiveX Controls!\nRun \"mendkit\" to fix it.");

// What the window shows in its boxes: title, then text.
template <typename Report> QStringList Shown(const Report& report) {
    QStringList shown;
    for (const StartupMessage& message : report.messages)
        shown << message.title << message.text;
    return shown;
}

} // namespace

class TestEngineStart : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Holds the library that the broken registration points to. It's a member because the file
    // must still be there after registerComponent has returned.
    QTemporaryDir m_scratch;
    QString m_builtFolder;

    enum class Registration { Missing, Broken, Built };

    // Clears what an earlier data row registered, then makes the wanted state. False means that
    // the state couldn't be made, so the test stops instead of judging the wrong one.
    bool registerComponent(Registration registration) {
        ComponentRegistry::Unregister(QString());
        switch (registration) {
        case Registration::Missing:
            return true;
        case Registration::Built:
            return ComponentRegistry::Register(m_builtFolder + QStringLiteral("/NCTWMAFile2.dll"));
        case Registration::Broken: {
            // Registered once, then the library is replaced by something that is not one.
            const QString copy = m_scratch.filePath(QStringLiteral("NCTWMAFile2.dll"));
            // QFile::copy doesn't overwrite, so the copy of an earlier row has to go first. The
            // real library is registered before it's replaced, since the broken state needs a
            // registration that once succeeded.
            QFile::remove(copy);
            if (!QFile::copy(m_builtFolder + QStringLiteral("/NCTWMAFile2.dll"), copy) ||
                !ComponentRegistry::Register(copy))
                return false;
            QFile::remove(copy);
            QFile broken(copy);
            return broken.open(QIODevice::WriteOnly) && broken.write("not a library") > 0;
        }
        }
        return false;
    }

private slots:
    void initTestCase() {
        // Set before the first registration, so that anything kept under the user's configuration
        // folder goes to a temporary one.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_builtFolder = ProgramFolder();
    }
    // Runs after each data row, even one that failed halfway, so the folder a row has set isn't
    // carried into the next.
    void cleanup() { SetProgramFolder(QString()); }

    void messages_data() {
        QTest::addColumn<int>("registration");
        QTest::addColumn<bool>("profileFileThere");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("canGoOn");
        QTest::addColumn<bool>("profilesRead");

        const QStringList wmaMissing{QStringLiteral("Error !"),  kCreateError,
                                     QStringLiteral("Error !"),  kCreateError,
                                     QStringLiteral("Sonavert"), kInitError};
        // Without the instances the profile file is never looked for.
        for (bool profileFileThere : {true, false}) {
            QTest::addRow("registration missing, profiles %d", profileFileThere)
                << int(Registration::Missing) << profileFileThere << wmaMissing << false << false;
            QTest::addRow("registration broken, profiles %d", profileFileThere)
                << int(Registration::Broken) << profileFileThere << wmaMissing << false << false;
        }
        QTest::newRow("registered, profiles there")
            << int(Registration::Built) << true << QStringList{} << true << true;
        QTest::newRow("registered, no profile file")
            << int(Registration::Built) << false
            << QStringList{QStringLiteral("Sonavert"),
                           QStringLiteral("Warning: WMA profile file <folder>%1 not found!")
                               .arg(QStringLiteral("/Sonavert.prx"))}
            << true << false;
    }
    void messages() {
        QFETCH(int, registration);
        QFETCH(bool, profileFileThere);
        QFETCH(QStringList, shown);
        QFETCH(bool, canGoOn);
        QFETCH(bool, profilesRead);

        QVERIFY(registerComponent(Registration(registration)));
        QTemporaryDir empty;
        const QString folder = profileFileThere ? m_builtFolder : empty.path();
        SetProgramFolder(folder);
        shown.replaceInStrings(QStringLiteral("<folder>"), folder);

        WmaComponents wma;
        FormatStartReport report;
        const WmaStart start = TakeStockOfWma(wma, {}, report);
        QCOMPARE(Shown(report), shown);
        QCOMPARE(report.canGoOn, canGoOn);
        QCOMPARE(start.profilesRead, profilesRead);
        QCOMPARE(WmaProfileFile(), folder + QStringLiteral("/Sonavert.prx"));
        for (const StartupMessage& message : report.messages) {
            const Kind expected = message.text == kCreateError ? Kind::InstanceFailed
                                  : message.text == kInitError ? Kind::CannotGoOn
                                                               : Kind::OutputWarning;
            QCOMPARE(message.kind, expected);
        }
        if (profilesRead) {
            char16_t description[128] = {};
            QCOMPARE(wma.writer()->SetProfileIndex(47), wmafile::kOk);
            QCOMPARE(wma.writer()->GetProfileDescription(description, 128), wmafile::kOk);
            QVERIFY(QString::fromUtf16(description).contains(QStringLiteral("44100 Hz")));
        }
        // A front end that converts to WMA prints the missing profiles before it converts, also when the
        // file is there but the writer did not take it; never when the program cannot go on.
        QCOMPARE(report.outputWarning.isEmpty(), profilesRead || !canGoOn);
    }

    // The engine's start-up runs each format's in the table's order (the MP3 library's message would
    // come before the WMA component's) and shows their messages as the formats' own start-ups give them.
    void everyFormatInTheTablesOrder_data() { messages_data(); }
    void everyFormatInTheTablesOrder() {
        QFETCH(int, registration);
        QFETCH(bool, profileFileThere);
        QFETCH(QStringList, shown);
        QFETCH(bool, canGoOn);

        QVERIFY(registerComponent(Registration(registration)));
        QTemporaryDir empty;
        const QString folder = profileFileThere ? m_builtFolder : empty.path();
        SetProgramFolder(folder);
        shown.replaceInStrings(QStringLiteral("<folder>"), folder);

        EngineResources resources;
        const EngineStartReport report = StartEngine(resources);
        QCOMPARE(Shown(report), shown);
        QCOMPARE(report.canGoOn, canGoOn);
        QVERIFY(report.format(AudioFormat::Mp3));
        QVERIFY(report.format(AudioFormat::Mp3)->canGoOn);
        QVERIFY(report.format(AudioFormat::Wma));
        QCOMPARE(report.format(AudioFormat::Wma)->canGoOn, canGoOn);
        QVERIFY(!report.format(AudioFormat::Wav));
        // The started components are the engine's: the summary's writer is theirs while they live.
        QCOMPARE(WmaComponents::ownerWriter() != nullptr, canGoOn);
    }

    // A front end that needs no WMA instances, or no profiles, is told only about what it started.
    void onlyWhatWasStarted() {
        QVERIFY(registerComponent(Registration::Built));
        EngineResources resources;
        const EngineStartReport withoutWma =
            StartEngine(resources, [](const AudioFormatEntry& format) -> std::optional<FormatStartRequest> {
                if (format.startsUpOnlyWhenUsed)
                    return std::nullopt;
                return FormatStartRequest{false};
            });
        QVERIFY(withoutWma.messages.isEmpty());
        QVERIFY(withoutWma.canGoOn);
        QVERIFY(withoutWma.format(AudioFormat::Mp3));
        QVERIFY(!withoutWma.format(AudioFormat::Wma));
        QVERIFY(!WmaComponents::ownerWriter());

        QTemporaryDir empty;
        SetProgramFolder(empty.path());
        WmaComponents wma;
        FormatStartReport withoutProfiles;
        const WmaStart start = TakeStockOfWma(wma, FormatStartRequest{false}, withoutProfiles);
        QVERIFY(withoutProfiles.messages.isEmpty());
        QVERIFY(withoutProfiles.canGoOn);
        QVERIFY(!start.profilesRead);
        QVERIFY(withoutProfiles.outputWarning.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngineStart)
#include "tst_engine_start.moc"
