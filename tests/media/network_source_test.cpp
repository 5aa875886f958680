#include "base/secret_texts.h"
#include "media/sources/media_factory.h"
#include "media/sources/network_source.h"
#include "poll.h"
#include "support/log_text.h"
#include "support/manual_clock.h"
#include "support/network_camera.h"
#include "support/test_registry.h"

using namespace nimbara;
using namespace nimbara::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr FrameSize size { 320, 180 };
const auto password = u"jardín/de@olivos"_s;

} // namespace

class NetworkSourceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    /// A login that stays in the text goes into projects and logs; one cut wrongly loses the
    /// camera.
    void takesLoginsOutOfLocations()
    {
        struct Row {
            const char *typed;
            const char *bare;
            Login login;
        };
        for (const auto &[typed, bare, login] : {
                 Row { "rtsp://cam/1", "rtsp://cam/1", {} },
                 Row { "rtsp://ana:a%40b@cam:554/1?x=2",
                     "rtsp://cam:554/1?x=2",
                     { u"ana"_s, u"a@b"_s } },
                 Row { "rtsp://ana:a@b@cam", "rtsp://cam", { u"ana"_s, u"a@b"_s } },
                 Row { "rtsps://ana@cam/1", "rtsps://cam/1", { u"ana"_s, {} } },
                 Row { "http://ana:1@cam/v?to=e@f.org",
                     "http://cam/v?to=e@f.org",
                     { u"ana"_s, u"1"_s } },
                 Row { "https://cam/v@2/x", "https://cam/v@2/x", {} },
                 Row { "srt://enc:9?mode=caller&passphrase=a%20b&latency=9",
                     "srt://enc:9?mode=caller&latency=9",
                     { {}, u"a b"_s } },
                 Row { "srt://enc:9?passphrase=abc", "srt://enc:9", { {}, u"abc"_s } },
                 Row { "rtmp://ana:1@host/live", "rtmp://host/live", { u"ana"_s, u"1"_s } },
                 Row { "file:///srv/a@b.mp4", "file:///srv/a@b.mp4", {} },
             }) {
            const RowName named(typed);
            const SplitLocation split = splitLogin(QString::fromLatin1(typed));
            QCOMPARE(split.location, QString::fromLatin1(bare));
            QCOMPARE(split.login.user, login.user);
            QCOMPARE(split.login.password, login.password);
        }
    }

    /// A password of one camera must not go to another host.
    void knowsLoginsByPlaceThenByHost()
    {
        KnownLogins known;
        known.remember(u"rtsp://cam:554/1"_s, { u"ana"_s, u"first"_s });
        known.remember(u"rtsp://cam:554/2"_s, { u"ana"_s, u"second"_s });
        QCOMPARE(known.find(u"rtsp://cam:554/1"_s).password, u"first"_s);
        QCOMPARE(known.find(u"rtsp://cam/3"_s).password, u"second"_s);
        QVERIFY(known.find(u"rtsp://cam2:554/1"_s).isEmpty());
        known.remember(u"srt://cam:9000"_s, { {}, u"passphrase"_s });
        QVERIFY(known.find(u"srt://cam:9001"_s).isEmpty());
        QCOMPARE(known.find(u"rtsp://cam/3"_s).password, u"second"_s);
    }

    /// UDP, which is tried first by default, loses packets and seconds in many networks. A stream
    /// that is come into the middle of begins with grey pictures.
    void opensRtspOverTcp()
    {
        NetworkCamera camera(NetworkCamera::Kind::Rtsp);
        camera.start();
        const MediaPtr media = m_factory.media(size, camera.location());
        QVERIFY(pollUntil(*media, [&] { return media->frameCount() > 3; }));
        QVERIFY(isRed(*media));
        const QStringList setUp = camera.asked().filter(u"transport"_s);
        QCOMPARE(setUp.size(), 1); // the picture alone
        QVERIFY(setUp.first().contains(u"RTP/AVP/TCP"_s));
    }

    void asksForALogin_data()
    {
        QTest::addColumn<NetworkCamera::Kind>("kind");
        QTest::addColumn<QStringList>("login");
        QTest::newRow("basic") << NetworkCamera::Kind::Rtsp
                               << QStringList { u"basic"_s, u"coro"_s, password };
        QTest::newRow("digest") << NetworkCamera::Kind::Rtsp
                                << QStringList { u"digest"_s, u"coro"_s, password };
        QTest::newRow("passphrase")
            << NetworkCamera::Kind::Srt << QStringList { u"monte-de-los-olivos"_s };
    }
    /// A refusal that looks like any other failure would be tried again for ever, and its texts
    /// must not tell what was tried.
    void asksForALogin()
    {
        QFETCH(NetworkCamera::Kind, kind);
        QFETCH(QStringList, login);
        const Login right { kind == NetworkCamera::Kind::Rtsp ? u"coro"_s : QString(),
            login.last() };
        NetworkCamera camera(kind, login);
        camera.start();
        for (const Login &tried :
            { Login {}, Login { right.user, u"getsemaní-cerrado"_s }, right }) {
            m_factory.logins().remember(camera.location(), tried);
            const MediaPtr media = m_factory.media(size, camera.location());
            QVERIFY(pollUntil(*media, [&] { return media->isReady(); }));
            QCOMPARE(media->active(), tried == right);
            QCOMPARE(media->wantsLogin(), tried != right);
            QCOMPARE(media->login(), tried);
            QCOMPARE(media->takeMessage(),
                tried == right ? Message()
                               : Message("Fuente sin señal: ") + "pide usuario y contraseña.");
            for (const QString &secret : { right.password, u"getsemaní-cerrado"_s }) {
                QVERIFY(!media->label().contains(secret));
                QVERIFY(!logText().contains(secret));
            }
            QCOMPARE(withoutSecrets(tried.password), tried.isEmpty() ? QString() : u"***"_s);
        }
    }

    /// One that is shut out, or has to pay, gets no further with a password, and would wait for it.
    void ofHttpOnlyUnauthorizedAsks()
    {
        const auto source = ElementRef::sink(gst_element_factory_make("souphttpsrc", nullptr));
        for (const guint status : { 401U, 402U, 403U, 407U }) {
            const GErrorPtr error(g_error_new_literal(GST_RESOURCE_ERROR,
                GST_RESOURCE_ERROR_NOT_AUTHORIZED,
                "refused"));
            const auto message = MessageRef::adopt(gst_message_new_error_with_details(
                GST_OBJECT(source.get()),
                error.get(),
                nullptr,
                gst_structure_new("details", "http-status-code", G_TYPE_UINT, status, nullptr)));
            QCOMPARE(asksForLogin(message.get()), status == 401);
        }
    }

    /// Sources that end or vanish say so at once; what waits for a time-out comes back late.
    void tellsOfAnSrtPeerThatLeft()
    {
        NetworkCamera camera(NetworkCamera::Kind::Srt);
        camera.start();
        const MediaPtr media = m_factory.media(size, camera.location());
        QVERIFY2(pollUntil(*media, [&] { return media->frameCount() > 3; }),
            qPrintable(media->takeMessage().spanish()));
        QVERIFY(isRed(*media));
        camera.stop();
        QVERIFY(pollUntil(*media, [&] { return !media->active(); })); // the clock stands still
    }

private:
    static bool isRed(Media &media)
    {
        const std::array<int, 4> pixel = pixelAt(*media.frame(), 0.5, 0.5);
        return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
    }

    ManualClock m_clock;
    std::shared_ptr<Retirement> m_retirement = std::make_shared<Retirement>();
    MediaFactory m_factory { m_clock, m_retirement };
};

NIMBARA_TEST(NetworkSourceTest)
#include "network_source_test.moc"
