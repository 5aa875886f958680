#include "base/gst_log_hook.h"
#include "base/log.h"
#include "secrets/secret_file.h"
#include "support/rtmp_peer.h"
#include "support/test_registry.h"
#include "support/trusted_authority.h"
#include "ui/desk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace nimbara;
using namespace nimbara::testing;

namespace {

constexpr int patience = 30'000; // ms, for a loaded machine
const auto badKey = QStringLiteral("Clave de transmisión inválida");
const auto badServer
    = QStringLiteral("Servidor RTMP/RTMPS inválido. Separa la clave del servidor.");
const auto sending = QStringLiteral("Detener: Enviando · confirma recepción en la plataforma");
const auto idle = QStringLiteral("Iniciar: Detenido");
const auto youTube = QStringLiteral("stream-YouTube");

/// A system's store that refuses what the test wants and can keep its answers back.
class ScriptedKeychain final : public SystemKeyStore {
public:
    QHash<QString, QString> secrets;
    QString refused; ///< an account that cannot be written
    QStringList written; ///< in order, refused or not
    bool holds = false; ///< answers wait for `release`

    void readKeychain(const QString &account, std::function<void(const QString &)> done) override
    {
        answer([this, account, done] { done(secrets.value(account)); });
    }
    void writeKeychain(const QString &account,
        const QString &value,
        std::function<void(bool)> done) override
    {
        written << account + QLatin1Char('=') + value;
        const bool works = account != refused;
        if (works) {
            secrets.insert(account, value);
        }
        answer([done, works] { done(works); });
    }
    [[nodiscard]] bool isAsked() const { return !m_held.empty(); }
    void release()
    {
        for (const auto &give : std::exchange(m_held, {})) {
            give();
        }
    }

private:
    void answer(std::function<void()> give)
    {
        if (holds) {
            m_held.push_back(std::move(give));
        } else {
            QTimer::singleShot(0, &m_context, std::move(give));
        }
    }
    std::vector<std::function<void()>> m_held;
    QObject m_context;
};

StudioServices withKeychain(SystemKeyStore *keychain)
{
    StudioServices services;
    services.keychain.reset(keychain);
    return services;
}

/// The window at its destinations, which count from 1 as for the operator.
struct StreamWindow : Desk {
    ScriptedKeychain *keychain;

    explicit StreamWindow(ScriptedKeychain *store = new ScriptedKeychain)
        : Desk(withKeychain(store))
        , keychain(store)
    {
        find<QTabWidget>("tabs")->setCurrentIndex(3);
    }
    QLineEdit *field(const char *name, int slot)
    {
        return find<QLineEdit>(QLatin1String(name) + QString::number(slot));
    }
    void fill(int slot, const QString &server, const QString &key)
    {
        field("server", slot)->setText(server);
        field("key", slot)->setText(key);
    }
    void select(int slot) { find<QCheckBox>(QStringLiteral("destination%1").arg(slot))->click(); }
    QPushButton *button(int slot)
    {
        return find<QPushButton>(QStringLiteral("toggle%1").arg(slot));
    }
    void toggle(int slot) { QTest::mouseClick(button(slot), Qt::LeftButton); }
    /// "button: state".
    QString shown(int slot)
    {
        return button(slot)->text() + QStringLiteral(": ")
            + find<QLabel>(QStringLiteral("state%1").arg(slot))->text();
    }
    Destination &destination(int slot)
    {
        return window.studio().outputs().destination(static_cast<std::size_t>(slot) - 1);
    }
};

QString textOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class DestinationControlsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RtmpPeer> m_peer;
    QTcpServer m_mute; ///< takes connections and never says a word
    QString m_muteUrl;

private Q_SLOTS:
    void initTestCase();
    void init();
    void tellsWhatStoppedAndGoesOn_data();
    void tellsWhatStoppedAndGoesOn();
    void startsOrSaysWhy_data();
    void startsOrSaysWhy();
    void sendsToAServer_data();
    void sendsToAServer();
    void aKeyThatComesLate_data();
    void aKeyThatComesLate();
    void selectedOnesStartInOrderUpToAnError();
    void savesKeysUpToAFailure_data();
    void savesKeysUpToAFailure();
    void keysComeBackFromTheSystemsStore();
    void closingAsksAndDropsTheStreams();
    void aKeyIsNowhereButInItsStore();
    void cleanupTestCase() { m_peer.reset(); }
};

void DestinationControlsTest::initTestCase()
{
    installGstLogHook();
    m_peer = std::make_unique<RtmpPeer>();
    QVERIFY(m_mute.listen(QHostAddress::LocalHost));
    m_muteUrl = QStringLiteral("rtmp://127.0.0.1:%1/app").arg(m_mute.serverPort());
}

void DestinationControlsTest::init()
{
    QFile::remove(logFilePath());
    QFile::remove(SecretFile::defaultPath());
}

// First, before anything trusts the authority.
void DestinationControlsTest::tellsWhatStoppedAndGoesOn_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("refused") << m_peer->rtmp(QStringLiteral("closed"));
    QTest::newRow("unknown certificate") << m_peer->rtmps(QStringLiteral("live"));
}

void DestinationControlsTest::tellsWhatStoppedAndGoesOn()
{
    QFETCH(QString, server);
    StreamWindow desk;
    desk.fill(1, m_muteUrl, QStringLiteral("k3y-good"));
    desk.fill(2, server, QStringLiteral("k3y-refused"));
    desk.toggle(1);
    desk.toggle(2);
    QTRY_VERIFY_WITH_TIMEOUT(!desk.destination(2).running(), patience);
    const QString shown = desk.shown(2);
    QVERIFY2(shown.startsWith(QStringLiteral("Iniciar: Fallo de salida (codigo ")),
        qPrintable(shown));
    QVERIFY(shown.endsWith(QStringLiteral("). Revisa destino, permisos y codecs.")));
    QCOMPARE(desk.shown(1), sending);
    QCOMPARE(desk.dialogs->asked, QStringList());
    QVERIFY(!textOf(logFilePath()).contains(QStringLiteral("k3y-refused")));
    desk.press("stopStreams");
    QCOMPARE(desk.shown(1), idle);
    QCOMPARE(desk.shown(2), idle);
}

void DestinationControlsTest::startsOrSaysWhy_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error"); // empty: starts
    QTest::addColumn<QString>("logged"); // empty: nothing
    const auto key = QStringLiteral("k3y-of-20-characters");
    const auto end = QStringLiteral("20 caracteres, empieza \"k3y-\"");
    const auto row = [](const char *name,
                         const QString &server,
                         const QString &text,
                         const QString &error,
                         const QString &logged = {}) {
        QTest::newRow(name) << server << text << error << logged;
    };
    const auto refused
        = [&](const QString &server) { row(qPrintable(server), server, key, badServer); };
    row("key within blanks", m_muteUrl, QLatin1Char(' ') + key + QLatin1Char(' '), {}, end);
    row("upper-case scheme", QStringLiteral("RTMP") + m_muteUrl.mid(4), key, {}, end);
    row("key of three",
        m_muteUrl,
        QStringLiteral("abc"),
        {},
        QStringLiteral("3 caracteres, empieza \"abc\""));
    row("no application",
        QStringLiteral("rtmp://127.0.0.1:1"),
        key,
        QStringLiteral("No se pudo iniciar salida"),
        end);
    row("key in the host's place",
        QStringLiteral("rtmp://My-Own-K3y"),
        QStringLiteral("My-Own-K3y"),
        QStringLiteral("No se pudo iniciar salida"),
        QStringLiteral("servidor=rtmp://*** clave: 10 caracteres"));
    refused(QStringLiteral("rtmp://")); // untouched
    refused(QStringLiteral(" "));
    refused(QStringLiteral("http://host/app"));
    refused(QStringLiteral("rtmps://host:443/rtmp?key=abc"));
    refused(QStringLiteral("rtmp://host/app#abc"));
    refused(QStringLiteral("rtmp://user:word@host/app"));
    for (const char *text : { "k3y with-a-blank", "k3y?query", "k3y#fragment", " " }) {
        row(text, m_muteUrl, QString::fromLatin1(text), badKey);
    }
}

void DestinationControlsTest::startsOrSaysWhy()
{
    QFETCH(QString, server);
    QFETCH(QString, key);
    QFETCH(QString, error);
    QFETCH(QString, logged);
    StreamWindow desk;
    desk.fill(4, server, key);
    desk.toggle(4);
    QTRY_VERIFY(desk.destination(4).running() || !desk.dialogs->asked.empty());
    QCOMPARE(desk.destination(4).running(), error.isEmpty());
    QCOMPARE(desk.shown(4), error.isEmpty() ? sending : idle);
    QVERIFY(desk.button(4)->isEnabled());
    if (!error.isEmpty()) {
        QCOMPARE(desk.status(), error);
        QCOMPARE(desk.dialogs->asked,
            QStringList { QStringLiteral("Ardenvale Vesperline: ") + error });
    }
    const QString log = textOf(logFilePath());
    QCOMPARE(log.contains(QStringLiteral("Salida Otro RTMP: ")), !logged.isEmpty());
    QVERIFY2(log.contains(logged), qPrintable(log));
    QVERIFY(key.trimmed().size() < 5 || !log.contains(key.trimmed(), Qt::CaseInsensitive));
}

void DestinationControlsTest::sendsToAServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("rtmp") << m_peer->rtmp(QStringLiteral("live"));
    QTest::newRow("rtmps") << m_peer->rtmps(QStringLiteral("live/"));
}

void DestinationControlsTest::sendsToAServer()
{
    QFETCH(QString, server);
    const TrustedAuthority trusted(m_peer->authorityFile());
    const auto key = QStringLiteral("k3y-live-%1").arg(server.section(QLatin1Char(':'), 0, 0));
    StreamWindow desk;
    auto *format = desk.find<QComboBox>("format");
    desk.field("server", 3)->clear();
    QTest::keyClicks(desk.field("server", 3), server);
    QTest::keyClicks(desk.field("key", 3), key);
    QCOMPARE(desk.field("key", 3)->displayText().count(key.at(0)), 0); // hidden
    desk.toggle(3);
    QCOMPARE(desk.shown(3), sending);
    QVERIFY(!format->isEnabled());
    const auto received = [&] { return QFile(m_peer->recordedFile(key)).size(); };
    QTRY_VERIFY_WITH_TIMEOUT(received() > 20'000, patience);
    desk.toggle(3);
    QCOMPARE(desk.shown(3), idle);
    QVERIFY(format->isEnabled());
}

void DestinationControlsTest::aKeyThatComesLate_data()
{
    QTest::addColumn<QByteArray>("meanwhile");
    QTest::addColumn<QString>("found"); // by the store
    QTest::addColumn<QString>("key"); // in the field at the end
    QTest::addColumn<QString>("shown");
    const auto late = QStringLiteral("k3y-late");
    QTest::newRow("nothing happens") << QByteArray() << late << late << sending;
    QTest::newRow("another is typed")
        << QByteArray("type") << late << QStringLiteral("k3y-typed") << sending;
    QTest::newRow("the streams are stopped")
        << QByteArray("stopStreams") << late << QString() << idle;
    QTest::newRow("the window closes") << QByteArray("close") << late << QString() << idle;
    QTest::newRow("there is none") << QByteArray() << QString() << QString() << idle;
}

void DestinationControlsTest::aKeyThatComesLate()
{
    QFETCH(QByteArray, meanwhile);
    QFETCH(QString, found);
    StreamWindow desk;
    desk.keychain->holds = true;
    desk.keychain->secrets.insert(youTube, found);
    desk.fill(1, m_muteUrl, QString());
    int frames = 0;
    Studio &studio = desk.window.studio();
    connect(&studio, &Studio::picturesMade, &studio, [&frames] { ++frames; });
    desk.toggle(1);
    QTRY_VERIFY(desk.keychain->isAsked());
    frames = 0;
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 5, patience); // the program goes on
    QCOMPARE(desk.shown(1),
        QStringLiteral("Iniciar: Buscando la clave guardada…")); // nothing is claimed
    desk.toggle(1); // in vain
    if (meanwhile == "type") {
        desk.field("key", 1)->setText(QStringLiteral("k3y-typed"));
    } else if (meanwhile == "close") {
        QVERIFY(desk.window.close());
    } else if (!meanwhile.isEmpty()) {
        desk.press(meanwhile.constData());
    }
    desk.keychain->release();
    QTest::qWait(0);
    QTEST(desk.shown(1), "shown");
    QTEST(desk.field("key", 1)->text(), "key");
    QCOMPARE(desk.dialogs->asked.size(), found.isEmpty() ? 1 : 0);
    QVERIFY(desk.button(1)->isEnabled());
}

void DestinationControlsTest::selectedOnesStartInOrderUpToAnError()
{
    StreamWindow desk;
    desk.keychain->holds = true;
    desk.keychain->secrets.insert(youTube, QStringLiteral("k3y-stored"));
    desk.fill(1, m_muteUrl, QString()); // waits for its key, and the others for it
    desk.fill(2, m_muteUrl, QStringLiteral("k3y-two"));
    desk.fill(3, QStringLiteral("rtmp://"), QStringLiteral("k3y-three"));
    desk.fill(4, m_muteUrl, QStringLiteral("k3y-four"));
    for (const int slot : { 1, 3, 4 }) {
        desk.select(slot);
    }
    desk.press("startSelected");
    desk.press("startSelected"); // no second run
    QTRY_VERIFY(desk.keychain->isAsked());
    QCOMPARE(desk.shown(4), idle);
    desk.keychain->release();
    QCOMPARE(desk.dialogs->asked,
        QStringList { QStringLiteral("Ardenvale Vesperline: ") + badServer });
    const QStringList shown { desk.shown(1), desk.shown(2), desk.shown(3), desk.shown(4) };
    QCOMPARE(shown, (QStringList { sending, idle, idle, idle }));

    desk.fill(3, m_muteUrl, QStringLiteral("k3y-three"));
    desk.press("startSelected"); // the first runs on
    QCOMPARE(desk.shown(1), sending);
    QCOMPARE(desk.shown(2), idle);
    QCOMPARE(desk.shown(4), sending);
}

void DestinationControlsTest::savesKeysUpToAFailure_data()
{
    QTest::addColumn<bool>("fileWorks");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("written"); // slots that the system's store was asked for
    QTest::addColumn<QString>("told");
    const auto saved = QStringLiteral("Claves guardadas en Llavero / Credential Manager.");
    const auto failed = QStringLiteral("No se pudo guardar en el almacén seguro del sistema");
    const auto third = QStringLiteral("stream-Twitch");
    QTest::newRow("both") << true << QString() << 4 << saved;
    QTest::newRow("file alone for one") << true << third << 4 << saved;
    QTest::newRow("system alone") << false << QString() << 4 << saved;
    QTest::newRow("neither for one") << false << third << 3 << failed;
}

void DestinationControlsTest::savesKeysUpToAFailure()
{
    QFETCH(bool, fileWorks);
    QFETCH(QString, refused);
    QFETCH(int, written);
    const QByteArray folder = qgetenv("XDG_DATA_HOME");
    const auto restored = qScopeGuard([&] { qputenv("XDG_DATA_HOME", folder); });
    if (!fileWorks) {
        qputenv("XDG_DATA_HOME", "/dev/null/no-folder");
    }
    StreamWindow desk;
    desk.keychain->refused = refused;
    const auto keys = { "k3y-one", "", " k3y three", "k3y-four" };
    QStringList expected;
    int slot = 0;
    for (const char *key : keys) {
        desk.field("key", ++slot)->setText(QString::fromLatin1(key));
        expected << QStringLiteral("stream-") + desk.destination(slot).name() + QLatin1Char('=')
                + QString::fromLatin1(key);
    }
    desk.press("saveKeys");
    QTRY_VERIFY(!desk.status().isEmpty());
    QTEST(desk.status(), "told");
    QCOMPARE(desk.keychain->written, expected.mid(0, written));
    QCOMPARE(desk.dialogs->asked.size(), written == 4 ? 0 : 1);
    QVERIFY(desk.find<QPushButton>("saveKeys")->isEnabled());
}

void DestinationControlsTest::keysComeBackFromTheSystemsStore()
{
    QVERIFY2(qEnvironmentVariableIsSet("SECRET_SERVICE_PID"),
        "run this under tests/support/secret_service.sh");
    {
        StreamWindow desk(nullptr); // the platform's store
        desk.field("key", 1)->setText(QStringLiteral("k3y-kept"));
        desk.press("saveKeys");
        QTRY_VERIFY_WITH_TIMEOUT(!desk.status().isEmpty(), patience);
    }
    // The file is lost, as far as this slot goes.
    QVERIFY(SecretFile().writeSecretFile(youTube, QString()));
    StreamWindow desk(nullptr);
    desk.fill(1, m_muteUrl, QString());
    desk.toggle(1);
    QTRY_COMPARE_WITH_TIMEOUT(desk.shown(1), sending, patience);
    QCOMPARE(desk.field("key", 1)->text(), QStringLiteral("k3y-kept"));
}

void DestinationControlsTest::closingAsksAndDropsTheStreams()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cierre.webm"));
    QTcpServer platform;
    QVERIFY(platform.listen(QHostAddress::LocalHost));
    auto desk = std::make_unique<StreamWindow>();
    desk->fill(2,
        QStringLiteral("rtmp://127.0.0.1:%1/app").arg(platform.serverPort()),
        QStringLiteral("k3y-closing"));
    desk->toggle(2);
    desk->dialogs->files = { path };
    desk->press("record");
    QTRY_VERIFY_WITH_TIMEOUT(platform.hasPendingConnections(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(QFile(path).size() > 1000, patience);
    const std::unique_ptr<QTcpSocket> connection(platform.nextPendingConnection());

    desk->dialogs->answers = { false, true };
    QVERIFY(!desk->window.close());
    QCOMPARE(desk->dialogs->asked.last(),
        QStringLiteral("Cerrar: Hay salidas activas. ¿Detenerlas y cerrar?"));
    QCOMPARE(desk->shown(2), sending);
    QVERIFY(desk->window.close());
    QVERIFY(!desk->window.studio().outputs().recording().exists()); // complete
    desk.reset();
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), QAbstractSocket::UnconnectedState, patience);
}

void DestinationControlsTest::aKeyIsNowhereButInItsStore()
{
    // Every character that a key may have and that some text would write in another way.
    const auto key = QString::fromUtf8("s3cr3t-ñ%41&<x>\"'/9d8f");
    const QTemporaryDir folder;
    const QString project = folder.filePath(QStringLiteral("culto.nimbara"));
    const QString closed = m_peer->rtmp(QStringLiteral("closed"));
    StreamWindow desk;
    QStringList texts;
    const auto fails = [&] {
        const bool stopped = QTest::qWaitFor(
            [&] { return !desk.destination(1).running() && !desk.shown(1).endsWith(idle); },
            patience);
        texts << desk.shown(1);
        return stopped && texts.last().contains(QStringLiteral("Fallo de salida"));
    };
    desk.fill(1, closed + QStringLiteral("?key=") + key, key); // in the wrong field
    desk.toggle(1);
    QCOMPARE(desk.status(), badServer);
    desk.fill(1, closed + QLatin1Char('/') + key, key); // and again
    desk.toggle(1);
    QVERIFY(fails());
    desk.fill(1, closed, key);
    desk.press("saveKeys");
    QTRY_VERIFY(desk.status().startsWith(QStringLiteral("Claves guardadas")));
    desk.field("key", 1)->clear();
    desk.toggle(1);
    QTRY_COMPARE(desk.field("key", 1)->text(), key);
    QVERIFY(fails());
    desk.dialogs->files = { project };
    desk.press("saveProject");
    QTRY_VERIFY(desk.status().startsWith(QStringLiteral("Proyecto guardado")));

    const QSettings settings(QStringLiteral("Halvenmoor"), QStringLiteral("NimbaraStudio"));
    texts << textOf(logFilePath()) << textOf(project) << textOf(settings.fileName())
          << textOf(QStringLiteral("/proc/self/cmdline")) << desk.status() << desk.dialogs->asked;
    QVERIFY(texts.join(QLatin1Char('\n')).contains(QStringLiteral("GST "))); // the server's no
    QVERIFY(textOf(SecretFile::defaultPath()).contains(QStringLiteral("s3cr3t-ñ%41")));
    for (const QString &text : texts) {
        QVERIFY2(!text.contains(QStringLiteral("9d8f")), qPrintable(text));
    }
}

NIMBARA_TEST(DestinationControlsTest)
#include "destination_controls_test.moc"
