#include "base/clock.h"
#include "base/error.h"
#include "media/sources/media_factory.h"
#include "poll.h"
#include "support/fake_device.h"
#include "support/test_registry.h"

#include <QTest>

namespace nimbara::testing {

namespace {

constexpr FrameSize size { 160, 90 };

template <typename Action> QString errorOf(Action action)
{
    try {
        action();
    } catch (const Error &error) {
        return error.text();
    }
    return {};
}

} // namespace

class MediaFactoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksLocations()
    {
        for (const char *good : { "file:///srv/coro y órgano.mp4",
                 "https://host/a.m3u8",
                 "http://host:8080/a.webm?x=1",
                 "rtsp://user:word@camera/stream",
                 "rtsps://camera/stream",
                 "rtmp://host/live/one",
                 "rtmps://host/live/one" }) {
            QCOMPARE(errorOf([&] { checkMediaLocation(QString::fromUtf8(good)); }), QString());
        }
        for (const QByteArray &bad :
            QByteArray("ftp://host/a.mp4 HTTP://host/a.mp4 srt://host:9000 /srv/a.mp4 a.mp4 file "
                       "http://host:port/a http://[::1/a ")
                .split(' ')) {
            QCOMPARE(errorOf([&] { (void)m_factory.media(size, QString::fromUtf8(bad)); }),
                QStringLiteral("URL multimedia no compatible"));
        }
    }

    void namesWhatIsMissing()
    {
        std::vector<std::tuple<const char *, QByteArray, QString>> rows;
        const QString picture = QStringLiteral("Falta componente de fuente multimedia");
        const QString sound = QStringLiteral("Faltan componentes para audio multimedia");
        for (const char *element : { "videotestsrc",
                 "capsfilter",
                 "capssetter",
                 "videoconvert",
                 "videoscale",
                 "appsink" }) {
            rows.emplace_back(element, QByteArray(element), picture);
        }
        for (const char *element : { "audioconvert", "audioresample" }) {
            rows.emplace_back(element, QByteArray(element), sound);
        }
        for (const auto &[name, element, text] : rows) {
            const RowName named(name);
            const HiddenElement hidden(element.constData());
            QCOMPARE(errorOf([&] { (void)m_factory.testBars(size); }), text);
        }
    }

    void refusesWhatDoesNotFit()
    {
        const auto refusal = [](auto make) {
            return errorOf([&] {
                // Told at once, or by the source itself on a machine too busy to know it yet.
                const MediaPtr late = make();
                QTRY_VERIFY_WITH_TIMEOUT(late->startOutcome() == PipelineStart::Outcome::Refused,
                    30'000);
                throw Error(QStringLiteral("No se pudo iniciar fuente"));
            });
        };
        const auto camera = [&](const char *opens) {
            return refusal([&, device = fakeDevice({ .opens = opens })] {
                return m_factory.camera(size, device.get());
            });
        };
        QCOMPARE(camera(""), QStringLiteral("Falta componente de fuente multimedia"));
        QCOMPARE(camera("audiotestsrc"), QStringLiteral("Fuente no ofrece video raw compatible"));
        QCOMPARE(camera("filesrc location=/nonexistent ! rawvideoparse"),
            QStringLiteral("No se pudo iniciar fuente"));
        QCOMPARE(
            refusal([&] { return m_factory.media(size, QStringLiteral("file:///nonexistent")); }),
            QStringLiteral("No se pudo iniciar fuente"));
    }

    void picksTheScreenElement()
    {
        for (const auto &[session, x11] : { std::pair { DesktopSession { {}, ":0", "x11" }, true },
                 { DesktopSession { {}, ":0", {} }, true },
                 { DesktopSession { "wayland-0", ":0", "wayland" },
                     false }, // an X server of its own
                 { DesktopSession { {}, ":0", "wayland" }, false },
                 { DesktopSession {}, false } }) {
            const ScreenElements elements = screenElements(session);
            QCOMPARE(elements.size(), x11 ? 2U : 1U);
            QCOMPARE(elements.front().factory, std::string("avfvideosrc"));
            QCOMPARE(elements.back().factory, std::string(x11 ? "x11screensrc" : "avfvideosrc"));
        }
    }

    void capturesTheScreen()
    {
        const MediaFactory none(m_clock, m_retirement, screenElements({}));
        QCOMPARE(errorOf([&] { (void)none.screen(size); }),
            QStringLiteral("Captura de pantalla no disponible en este sistema"));

        const MediaFactory second(m_clock,
            m_retirement,
            { { "no-such-element", {} }, { "videotestsrc", { { "is-live", true } } } });
        const MediaPtr screen = second.screen(size);
        QCOMPARE(screen->label(),
            QStringLiteral("fuente=videotestsrc (pantalla) pedido=video/x-raw"));
        QVERIFY(!screen->isDevice());
        QVERIFY(pollUntil(*screen, [&] { return screen->frame() != nullptr; }));
    }

    void destroysOnABackgroundTask()
    {
        // Sources of the tests before.
        QTRY_VERIFY_WITH_TIMEOUT((m_retirement->reap(), m_retirement->pending() == 0), 20'000);
        MediaPtr layer = m_factory.testBars(size);
        MediaPtr copied = layer;
        layer.reset();
        m_retirement->reap();
        QCOMPARE(m_retirement->pending(), 0U);
        copied.reset();
        QVERIFY(m_retirement->pending() <= 1U);
        QTRY_VERIFY_WITH_TIMEOUT((m_retirement->reap(), m_retirement->pending() == 0), 20'000);
    }

private:
    SystemClock m_clock;
    std::shared_ptr<Retirement> m_retirement = std::make_shared<Retirement>();
    MediaFactory m_factory { m_clock, m_retirement };
};

} // namespace nimbara::testing

using nimbara::testing::MediaFactoryTest;
NIMBARA_TEST(MediaFactoryTest)

#include "media_factory_test.moc"
