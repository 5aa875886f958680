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
    void checksLocations_data();
    void checksLocations();
    void namesWhatIsMissing_data();
    void namesWhatIsMissing();
    void refusesWhatDoesNotFit();
    void picksTheScreenElement_data();
    void picksTheScreenElement();
    void capturesTheScreen();
    void destroysOnABackgroundTask();

private:
    SystemClock m_clock;
    std::shared_ptr<Retirement> m_retirement = std::make_shared<Retirement>();
    MediaFactory m_factory { m_clock, m_retirement };
};

void MediaFactoryTest::checksLocations_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("accepted");
    const auto row = [](const char *location, bool accepted) {
        QTest::newRow(location) << QString::fromUtf8(location) << accepted;
    };
    row("file:///srv/coro y órgano.mp4", true);
    row("https://host/a.m3u8", true);
    row("http://host:8080/a.webm?x=1", true);
    row("rtsp://user:word@camera/stream", true);
    row("rtsps://camera/stream", true);
    row("rtmp://host/live/one", true);
    row("rtmps://host/live/one", true);
    row("ftp://host/a.mp4", false);
    row("HTTP://host/a.mp4", false);
    row("srt://host:9000", false);
    row("/srv/a.mp4", false);
    row("a.mp4", false);
    row("file", false);
    row("http://host:port/a", false);
    row("http://[::1/a", false);
    row("", false);
}

void MediaFactoryTest::checksLocations()
{
    QFETCH(QString, location);
    QFETCH(bool, accepted);
    const QString refused = QStringLiteral("URL multimedia no compatible");
    QCOMPARE(errorOf([&] { checkMediaLocation(location); }), accepted ? QString() : refused);
    if (!accepted) {
        QCOMPARE(errorOf([&] { (void)m_factory.media(size, location); }), refused);
    }
}

void MediaFactoryTest::namesWhatIsMissing_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("text");
    const QString picture = QStringLiteral("Falta componente de fuente multimedia");
    const QString sound = QStringLiteral("Faltan componentes para audio multimedia");
    for (const char *element :
        { "videotestsrc", "capsfilter", "capssetter", "videoconvert", "videoscale", "appsink" }) {
        QTest::newRow(element) << QByteArray(element) << picture;
    }
    for (const char *element : { "audioconvert", "audioresample" }) {
        QTest::newRow(element) << QByteArray(element) << sound;
    }
}

void MediaFactoryTest::namesWhatIsMissing()
{
    QFETCH(QByteArray, element);
    const HiddenElement hidden(element.constData());
    QTEST(errorOf([&] { (void)m_factory.testBars(size); }), "text");
}

void MediaFactoryTest::refusesWhatDoesNotFit()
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
    QCOMPARE(refusal([&] { return m_factory.media(size, QStringLiteral("file:///nonexistent")); }),
        QStringLiteral("No se pudo iniciar fuente"));
}

void MediaFactoryTest::picksTheScreenElement_data()
{
    QTest::addColumn<DesktopSession>("session");
    QTest::addColumn<bool>("x11");
    QTest::newRow("X11") << DesktopSession { {}, ":0", "x11" } << true;
    QTest::newRow("X11 without a type") << DesktopSession { {}, ":0", {} } << true;
    QTest::newRow("Wayland with an X server of its own")
        << DesktopSession { "wayland-0", ":0", "wayland" } << false;
    QTest::newRow("Wayland by its type") << DesktopSession { {}, ":0", "wayland" } << false;
    QTest::newRow("no display") << DesktopSession {} << false;
}

void MediaFactoryTest::picksTheScreenElement()
{
    QFETCH(DesktopSession, session);
    QFETCH(bool, x11);
    const ScreenElements elements = screenElements(session);
    QCOMPARE(elements.size(), x11 ? 2U : 1U);
    QCOMPARE(elements.front().factory, std::string("avfvideosrc"));
    QCOMPARE(elements.back().factory, std::string(x11 ? "x11screensrc" : "avfvideosrc"));
}

void MediaFactoryTest::capturesTheScreen()
{
    const MediaFactory none(m_clock, m_retirement, screenElements({}));
    QCOMPARE(errorOf([&] { (void)none.screen(size); }),
        QStringLiteral("Captura de pantalla no disponible en este sistema"));

    const MediaFactory second(m_clock,
        m_retirement,
        { { "no-such-element", {} }, { "videotestsrc", { { "is-live", true } } } });
    const MediaPtr screen = second.screen(size);
    QCOMPARE(screen->label(), QStringLiteral("fuente=videotestsrc (pantalla) pedido=video/x-raw"));
    QVERIFY(!screen->isDevice());
    QVERIFY(pollUntil(*screen, [&] { return screen->frame() != nullptr; }));
}

void MediaFactoryTest::destroysOnABackgroundTask()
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

} // namespace nimbara::testing

using nimbara::testing::MediaFactoryTest;
NIMBARA_TEST(MediaFactoryTest)

#include "media_factory_test.moc"
