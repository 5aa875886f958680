#include "base/secret_texts.h"
#include "document/project_file.h"
#include "studio/studio_fixture.h"
#include "support/log_text.h"
#include "support/network_camera.h"
#include "support/scripted_key_store.h"
#include "support/test_registry.h"

#include <QTemporaryDir>

using namespace nimbara;
using namespace nimbara::testing;
using namespace Qt::StringLiterals;

namespace {

const Login right { u"coro"_s, u"jardín-de-los-olivos"_s };
const Login wrong { u"coro"_s, u"getsemaní-cerrado"_s };

/// A studio whose operator answers questions from a script, in real time.
struct Desk : StudioFixture {
    std::deque<std::optional<Login>> answers; ///< none left: the question stays open
    QList<LoginQuestion> questions;

    Desk()
        : StudioFixture({ .permission = nullptr, .keychain = std::make_unique<ScriptedKeyStore>() })
    {
        LoginDesk &logins = studio.sources().logins();
        QObject::connect(&logins, &LoginDesk::wanted, &studio, [this, &logins](const auto &asked) {
            questions << asked;
            if (answers.empty()) {
                return;
            }
            const std::optional<Login> given = answers.front();
            answers.pop_front();
            if (given) {
                logins.answer(asked.location, *given);
            } else {
                logins.decline(asked.location);
            }
        });
        setLayers({});
    }
    template <typename Condition> bool runs(Condition condition, int ms = 60'000)
    {
        QElapsedTimer passed;
        passed.start();
        return QTest::qWaitFor(
            [&] { return frame(std::max<qint64>(passed.restart(), 1) * 1000), condition(); },
            ms);
    }
    bool shows(const QColor &colour)
    {
        return runs([&] {
            const MediaPtr media = source(0);
            return media && media->frame() && isNear(centre(pictures.preview), colour, 60);
        });
    }
    /// A project of earlier days, with the location as it stands.
    bool opens(const QString &location)
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"old.nimbara"_s);
        Project old = studio.document().project();
        Layer layer = videoLayer(location);
        layer.uri = location;
        old.scenes.of(SceneSet::Streams) = { makeScene(u"1"_s, { layer }) };
        writeProjectFile(path, toJson(old, folder.path()));
        studio.projects().openProject(path);
        return runs([&] { return told("Proyecto guardado/abierto."); });
    }
    void store(const QString &place, const Login &login)
    {
        studio.secrets().writeSecret(secret_account::source(place),
            login.user + u'\n' + login.password,
            [](bool) {});
    }
    QString stored(const QString &place)
    {
        std::optional<QString> found;
        studio.secrets().readSecret(secret_account::source(place),
            [&found](const QString &secret) { found = secret; });
        return runs([&] { return found.has_value(); }) ? *found : QString();
    }
    /// Everything that is kept or told, but for the secure store.
    QString texts()
    {
        return statuses.join(u'\n') + logText()
            + QString::fromUtf8(toJson(studio.document().project(), {}));
    }
};

} // namespace

class NetworkCameraTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QFile::remove(SecretFile::defaultPath()); }

    /// Tried without an answer a camera locks its users out; a right answer is asked for once.
    void asksUntilTheLoginIsRight()
    {
        NetworkCamera camera(NetworkCamera::Kind::Rtsp,
            { u"digest"_s, right.user, right.password });
        camera.start();
        {
            Desk desk;
            desk.studio.layers().addMedia(camera.location());
            QVERIFY(desk.runs([&] { return desk.questions.size() == 1; }));
            QVERIFY(desk.told("Fuente sin señal: pide usuario y contraseña."));
            QVERIFY(!desk.questions[0].isRepeated);
            const qsizetype tries = camera.asked().size();
            QVERIFY(desk.runs([&] { return desk.frames > 400; }));
            QCOMPARE(camera.asked().size(), tries);
            desk.answers = { right };
            desk.studio.sources().logins().answer(camera.location(), wrong);
            QVERIFY(desk.shows(Qt::red));
            QCOMPARE(desk.questions.size(), 2);
            QVERIFY(desk.questions[1].isRepeated);
            QCOMPARE(desk.questions[1].user, wrong.user);
            for (const QString &secret : { right.password, wrong.password }) {
                QVERIFY(!desk.texts().contains(secret));
            }
        }
        Desk tomorrow;
        tomorrow.studio.layers().addMedia(camera.location(u"/other"_s)); // of the same host
        QVERIFY(tomorrow.shows(Qt::red));
        QCOMPARE(tomorrow.questions.size(), 0);
    }

    /// As it comes from the factory. Kept too, it is no login that is missing.
    void aUserMayHaveNoPassword()
    {
        const Login bare { u"admin"_s, {} };
        NetworkCamera camera(NetworkCamera::Kind::Rtsp, { u"digest"_s, bare.user, bare.password });
        camera.start();
        for (const bool isKept : { false, true }) {
            const RowName row(isKept ? "kept" : "typed");
            Desk desk;
            desk.answers = { bare };
            desk.studio.layers().addMedia(camera.location());
            QVERIFY(desk.shows(Qt::red));
            QCOMPARE(desk.questions.size(), isKept ? 0 : 1);
        }
    }

    /// What the operator declines is left alone until the source is wanted anew.
    void declinedIsNotAskedAgain()
    {
        NetworkCamera camera(NetworkCamera::Kind::Rtsp, { u"basic"_s, right.user, right.password });
        camera.start();
        Desk desk;
        desk.answers = { std::nullopt, right };
        const LayerId layer = desk.studio.layers().addMedia(camera.location());
        QVERIFY(desk.runs([&] { return desk.questions.size() == 1; }));
        const qsizetype tries = camera.asked().size();
        QVERIFY(desk.runs([&] { return desk.frames > 400; }));
        QCOMPARE(camera.asked().size(), tries);
        desk.studio.layers().restart(layer);
        QVERIFY(desk.shows(Qt::red));
        QCOMPARE(desk.questions.size(), 2);
    }

    /// Typed in the location, or there in a project of earlier days.
    void loginsInLocationsLeaveTheProject()
    {
        NetworkCamera camera(NetworkCamera::Kind::Rtsp,
            { u"digest"_s, right.user, right.password });
        camera.start();
        const QString bare = camera.location();
        QString typed = bare;
        typed.replace(u"://"_s, u"://%1:%2@"_s.arg(right.user, right.password));
        for (const bool opened : { false, true }) {
            init();
            Desk desk;
            if (opened) {
                QVERIFY(desk.opens(typed));
                QVERIFY(desk.studio.document().hasUnsavedWork());
            } else {
                desk.studio.layers().addMedia(typed);
            }
            QVERIFY(desk.shows(Qt::red));
            QCOMPARE(desk.layer(0).uri, bare);
            QCOMPARE(desk.questions.size(), 0);
            QVERIFY(!desk.texts().contains(right.password));
            const QString account = secret_account::source(loginPlace(bare));
            QTRY_VERIFY(desk.studio.secrets().readSecretFile(account).endsWith(right.password));
        }
    }

    /// What an old project knows is no news; a newer login would be lost.
    void oldProjectsLeaveNewerLoginsAlone()
    {
        Desk desk;
        desk.store(u"127.0.0.1:9/1"_s, right);
        QVERIFY(desk.opens(u"rtsp://coro:salmo-de-ayer@127.0.0.1:9/1"_s)); // nobody is there
        QCOMPARE(desk.layer(0).uri, u"rtsp://127.0.0.1:9/1"_s);
        QCOMPARE(desk.stored(u"127.0.0.1:9/1"_s), right.user + u'\n' + right.password);
        QCOMPARE(desk.stored(u"127.0.0.1"_s), u"coro\nsalmo-de-ayer"_s); // there was none
        QCOMPARE(withoutSecrets(u"salmo-de-ayer"_s), u"***"_s);
    }

    /// Two wrong logins in the store would be tried in turn for ever, and nobody asked. Every place
    /// of a host with a box of its own buries the window.
    void asksOnceWhenNothingStoredIsRight()
    {
        Desk desk;
        LoginDesk &logins = desk.studio.sources().logins();
        const auto first = u"rtsp://127.0.0.1:9/1"_s;
        const auto second = u"rtsp://127.0.0.1:9/2"_s;
        const Login other { u"coro"_s, u"betania-sin-llave"_s };
        desk.store(u"127.0.0.1:9/1"_s, wrong);
        desk.store(u"127.0.0.1"_s, other);
        logins.refused(first, {});
        QTRY_VERIFY(logins.mayOpen(first));
        logins.refused(first, wrong);
        QTRY_VERIFY(logins.mayOpen(first));
        logins.refused(first, other);
        QTRY_COMPARE(desk.questions.size(), 1);
        logins.refused(second, other);
        QCOMPARE(desk.stored(u"127.0.0.1:9/2"_s), QString()); // the desk has read it by then
        QCOMPARE(desk.stored(u"127.0.0.1"_s), other.user + u'\n' + other.password);
        QVERIFY(!logins.mayOpen(second));
        logins.answer(first, right);
        QVERIFY(logins.mayOpen(first) && logins.mayOpen(second));
        logins.decline(first); // too late
        QVERIFY(logins.mayOpen(first));
        QCOMPARE(desk.questions.size(), 1);
        logins.answer(first, {});
        QCOMPARE(desk.stored(u"127.0.0.1:9/1"_s), right.user + u'\n' + right.password);
    }

    void comesBackWhenTheLinkDoes_data()
    {
        QTest::addColumn<NetworkCamera::Kind>("kind");
        QTest::newRow("RTSP") << NetworkCamera::Kind::Rtsp;
        QTest::newRow("SRT") << NetworkCamera::Kind::Srt;
    }
    /// Nobody says that it is gone: nothing comes any more, neither here nor to an attempt to open
    /// it again.
    void comesBackFromSilence_data() { comesBackWhenTheLinkDoes_data(); }
    void comesBackFromSilence()
    {
        QFETCH(NetworkCamera::Kind, kind);
        NetworkCamera camera(kind);
        camera.start();
        Desk desk;
        desk.studio.layers().addMedia(camera.location());
        QVERIFY(desk.shows(Qt::red));
        camera.freeze(true);
        QVERIFY(desk.runs([&] { return desk.source(0) == nullptr; }));
        camera.freeze(false);
        QVERIFY(desk.runs([&] { return desk.told("Fuente recuperada: "); }));
        QVERIFY(desk.shows(Qt::red));
    }

    /// With the picture that it has then, not with one that waited.
    void comesBackWhenTheLinkDoes()
    {
        QFETCH(NetworkCamera::Kind, kind);
        NetworkCamera camera(kind);
        camera.start();
        Desk desk;
        desk.studio.layers().addMedia(camera.location());
        QVERIFY(desk.shows(Qt::red));
        camera.stop();
        QVERIFY(desk.runs(
            [&] { return desk.told("Fuente sin señal") || desk.told("se vuelve a abrir"); }));
        camera.start(u"0xff0000ff"_s);
        QVERIFY(desk.shows(Qt::blue));
        QVERIFY(desk.told("Fuente recuperada: "));
    }
};

NIMBARA_TEST(NetworkCameraTest)
#include "network_camera_test.moc"
