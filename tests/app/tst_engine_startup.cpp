// The converter's start-up: the WMA instances come from the component registry, and a missing or
// broken registration gives the two messages that end the program.
#include "app/engine_owner.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers every message box that start-up shows, recording its text.
class BoxCloser : public QObject {
public:
    QStringList texts;
    BoxCloser() {
        // The timer goes on firing inside the event loop of a modal box. A closer must exist
        // before the engine is started, or the first box would hold the case until a user answered
        // it.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->accept();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Both failing cases expect this text twice and then kInitError once, in that order.
const QString kCreateError =
    QStringLiteral("Error on CreateInstance ActiveX WMAFile2!\nRun \"mendkit\" to fix it.");
const QString kInitError =
    QStringLiteral("Error on Initializing ActiveX Controls!\nRun \"mendkit\" to fix it.");

} // namespace

// The slots run in the order they are declared. Each one sets the registration it needs before
// making its EngineOwner, so the last case registers the real library again after the broken entry
// left by the one before.
class TestEngineStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path())); }

    void missingRegistrationEndsTheProgram() {
        ComponentRegistry::Unregister(QString());
        BoxCloser closer;
        EngineOwner engine;
        QVERIFY(!CheckEngineStartup(engine));
        QCOMPARE(closer.texts, (QStringList{kCreateError, kCreateError, kInitError}));
    }

    void brokenRegistrationEndsTheProgram() {
        // Registered once, then the library is replaced by something that is not one.
        QTemporaryDir folder;
        // A copy is registered, so the program folder's own library stays intact for the last
        // case.
        const QString copy = folder.filePath(QStringLiteral("NCTWMAFile2.dll"));
        QVERIFY(QFile::copy(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), copy));
        QVERIFY(ComponentRegistry::Register(copy));
        // Removing the file first gives its replacement a new inode. Overwriting it in place would
        // also change the library under any mapping still held from the registration.
        QFile::remove(copy);
        QFile broken(copy);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a library");
        broken.close();

        BoxCloser closer;
        EngineOwner engine;
        QVERIFY(!CheckEngineStartup(engine));
        QCOMPARE(closer.texts, (QStringList{kCreateError, kCreateError, kInitError}));
    }

    void registeredComponentStartsQuietly() {
        QVERIFY(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll")));
        BoxCloser closer;
        EngineOwner engine;
        QVERIFY(CheckEngineStartup(engine));
        QVERIFY(closer.texts.isEmpty());
        char16_t description[128] = {};
        const WmaInstance writer = WmaComponents::ownerWriter(); // the one the engine's start-up made
        QVERIFY(writer);
        // The profile has to be selected before its description can be read. The buffer starts
        // zeroed and its size is passed along, and fromUtf16 reads up to the first zero.
        QCOMPARE(writer->SetProfileIndex(47), wmafile::kOk);
        QCOMPARE(writer->GetProfileDescription(description, 128), wmafile::kOk);
        QVERIFY(QString::fromUtf16(description).contains(QStringLiteral("44100 Hz")));
    }
};

QTEST_MAIN(TestEngineStartup)
#include "tst_engine_startup.moc"
