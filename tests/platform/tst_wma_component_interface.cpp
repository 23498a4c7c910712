// The WMA component's interface: it creates only its own class and interface, and answers misuse
// with a status.
#include "tests/platform/wma_component_fixture.h"

#include <QTest>

using namespace wmacomponenttest;

// Calls the component's factory and its instances with bad arguments or in the wrong state and
// checks the exact status each time. The fixture supplies the factory, the folder and the profile
// file. The misuse test leads one instance through its states, from closed without profiles to
// profiles loaded, open for writing and closed again, so each step relies on those before it. The
// file written there is what the second instance then reads.
class TestWmaComponentInterface : public WmaComponentFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    void createsOnlyItsClassAndInterface() {
        // Points at itself only to start out non-null, so the check below shows that the failed
        // call cleared it.
        void* instance = &instance;
        QCOMPARE(m_create("{00000000-0000-0000-0000-000000000000}", kInterfaceId, &instance), kNoClass);
        QCOMPARE(instance, nullptr);
        QCOMPARE(m_create(kClassId, "{00000000-0000-0000-0000-000000000000}", &instance), kNoInterface);
        QCOMPARE(m_create(kClassId, kInterfaceId, nullptr), kInvalidArgument);
        // Class ids match regardless of case, so the lower-case spelling must create an instance
        // too.
        QString lower = QString::fromLatin1(kClassId).toLower();
        QCOMPARE(m_create(lower.toLatin1().constData(), kInterfaceId, &instance), kOk);
        static_cast<IWmaFile2*>(instance)->Release();
    }

    void answersMisuseWithAStatus() {
        Instance wma = create();
        int16_t samples[256] = {};
        int32_t count = -1;
        int32_t value = 0;
        QCOMPARE(wma->WriteSamples(samples, 256), kNotOpen);
        QCOMPARE(wma->ReadSamples(kReadFrames, samples, 256, &count), kNotOpen);
        // A null argument is reported ahead of the state: nothing is open here, yet the answer is
        // not kNotOpen.
        QCOMPARE(wma->ReadSamples(kReadFrames, samples, 256, nullptr), kInvalidArgument);
        QCOMPARE(wma->GetDurationMs(&value), kNotOpen);
        QCOMPARE(wma->GetChannels(nullptr), kInvalidArgument);
        QCOMPARE(wma->IsOpen(nullptr), kInvalidArgument);
        QCOMPARE(wma->Close(), kOk);
        QCOMPARE(wma->OpenRead(nullptr), kInvalidArgument);
        QCOMPARE(wma->OpenRead(u""), kInvalidArgument);

        // No profiles yet.
        QCOMPARE(wma->SetProfileIndex(47), kNoProfile);
        // The refusal must come before the file is created, as the next line checks.
        QCOMPARE(wma->OpenWrite(Wide(path(QStringLiteral("unprofiled.wma")))), kNoProfile);
        QVERIFY(!QFile::exists(path(QStringLiteral("unprofiled.wma"))));
        QCOMPARE(wma->SetProfileFile(Wide(path(QStringLiteral("no-such.prx")))), kFailed);
        QCOMPARE(wma->SetProfileFile(Wide(m_dir.path())), kFailed);
        QCOMPARE(wma->SetProfileFile(Wide(m_profileFile)), kOk);
        // Profiles are loaded now, so these refusals concern the index itself. They do no lasting
        // harm: OpenWrite succeeds below.
        QCOMPARE(wma->SetProfileIndex(11), kNoProfile);
        QCOMPARE(wma->SetProfileIndex(56), kNoProfile);
        QCOMPARE(wma->SetProfileIndex(-1), kNoProfile);

        QCOMPARE(wma->SetFormat(44100, 2), kOk);
        const QString file = path(QStringLiteral("misuse.wma"));
        QCOMPARE(wma->OpenWrite(Wide(file)), kOk);
        QCOMPARE(wma->OpenWrite(Wide(file)), kAlreadyOpen);
        QCOMPARE(wma->OpenRead(Wide(file)), kAlreadyOpen);
        QCOMPARE(wma->SetFormat(22050, 1), kAlreadyOpen);
        // Two channels are set, so a frame is two samples: 255 leaves one over, while the 256
        // written below make 128 frames.
        QCOMPARE(wma->WriteSamples(samples, 255), kInvalidArgument); // half a frame
        QCOMPARE(wma->WriteSamples(nullptr, 2), kInvalidArgument);
        QCOMPARE(wma->WriteSamples(samples, -2), kInvalidArgument);
        QCOMPARE(wma->ReadSamples(kReadFrames, samples, 256, &count), kNotOpen);
        QCOMPARE(wma->WriteSamples(samples, 256), kOk);
        QCOMPARE(wma->Close(), kOk);

        Instance reader = create();
        QCOMPARE(reader->OpenRead(Wide(file)), kOk);
        // A read takes from 1 to kReadFrames frames, so 0 and kReadFrames + 1 are refused. The
        // third call asks for a valid number but offers room for one sample, less than a stereo
        // frame.
        QCOMPARE(reader->ReadSamples(0, samples, 256, &count), kInvalidArgument);
        QCOMPARE(reader->ReadSamples(kReadFrames + 1, samples, 512, &count), kInvalidArgument);
        QCOMPARE(reader->ReadSamples(kReadFrames, samples, 1, &count), kInvalidArgument);
        QCOMPARE(reader->WriteSamples(samples, 256), kNotOpen);
    }
};

QTEST_GUILESS_MAIN(TestWmaComponentInterface)
#include "tst_wma_component_interface.moc"
