#include "base/error.h"
#include "base/log.h"
#include "output/sink/destination.h"
#include "support/test_registry.h"

#include <QFile>
#include <QTest>

using namespace nimbara;
using namespace nimbara::testing;

namespace {

const auto badServer
    = QStringLiteral("Servidor RTMP/RTMPS inválido. Separa la clave del servidor.");
const auto badKey = QStringLiteral("Clave de transmisión inválida");

/// The result of `work`, or the text of the error that it throws.
template <typename Work> QString resultOf(Work work)
{
    try {
        return work();
    } catch (const Error &error) {
        return error.text();
    }
}

QString logText()
{
    QFile file(logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class DestinationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QFile::remove(logFilePath()); }

    void checksTheServer()
    {
        const auto checked = [](const char *text) {
            return resultOf([&] { return checkedServer(QString::fromUtf8(text)); });
        };
        for (const char *good : { "rtmp://host/app",
                 "rtmps://host:443/rtmp/",
                 "rtmp://[::1]:1935/app",
                 "rtmp://host" }) {
            QCOMPARE(checked(good), QLatin1String(good));
        }
        QCOMPARE(checked("  RTMP://host/a b "), QLatin1String("rtmp://host/a%20b"));
        for (const QByteArray &bad : QByteArray(
                 " rtmp:// rtmp:///app host/app http://host/app rtmpt://host/app "
                 "rtmp://user@host/app rtmp://user:word@host/app rtmps://host:443/rtmp?key=abc "
                 "rtmp://host/app? rtmp://host/app#abc rtmp://host:99999/app")
                                         .split(' ')) {
            QVERIFY2(checked(bad) == badServer, bad);
        }
    }

    void presetsAreValid()
    {
        for (const DestinationPreset &preset : destinationPresets()) {
            const QString server = QString::fromUtf8(preset.server);
            const bool isOpen = server == QStringLiteral("rtmp://");
            QCOMPARE(resultOf([&] { return checkedServer(server); }), isOpen ? badServer : server);
        }
    }

    void checksTheKey()
    {
        const auto checked = [](const char *text) {
            return resultOf([&] { return checkedKey(QString::fromUtf8(text)); });
        };
        QCOMPARE(checked(" \tabc-1\n"), QStringLiteral("abc-1"));
        QCOMPARE(checked("a/b&c=%20"), QStringLiteral("a/b&c=%20"));
        for (const char *text : { "", "   ", "a b", "a\tb", "a?b", "a#b" }) {
            QCOMPARE(checked(text), badKey);
        }
    }

    void joinsServerAndKey()
    {
        const auto joined = QStringLiteral("rtmp://host/app/k");
        QCOMPARE(streamLocation(QStringLiteral("rtmp://host/app"), QStringLiteral("k")), joined);
        QCOMPARE(streamLocation(QStringLiteral("rtmp://host/app/"), QStringLiteral("k")), joined);
    }

    void logsTheStartWithoutTheKey()
    {
        const auto line = [](const char *key) {
            return startLogLine(QStringLiteral("YouTube"),
                QStringLiteral("rtmp://h/a%20b"),
                QString::fromUtf8(key));
        };
        const auto begin = QStringLiteral("Salida YouTube: servidor=rtmp://h/a%20b clave: ");
        QCOMPARE(line("abc"), begin + QStringLiteral("3 caracteres, empieza \"abc\""));
        QCOMPARE(line("abcd"), begin + QStringLiteral("4 caracteres, empieza \"abcd\""));
        QCOMPARE(line("abcde"), begin + QStringLiteral("5 caracteres, empieza \"abcd\""));
        QCOMPARE(line("%1%2-fghijklmnopqrst"),
            begin + QStringLiteral("20 caracteres, empieza \"%1%2\""));
    }

    void startsAndStopsWithoutLoggingTheKey()
    {
        Destination slot(QStringLiteral("YouTube"), std::make_shared<Retirement>());
        // Port 1 refuses at once; the start itself does not wait for that. The key is in the path
        // as well, as if pasted into the wrong field.
        slot.start(QStringLiteral("rtmp://127.0.0.1:1/app/pasted-key-1"),
            QStringLiteral(" pasted-key-1 "),
            { 64, 36 });
        QVERIFY(slot.running());
        QCOMPARE(slot.buttonText(), QStringLiteral("Detener"));
        QCOMPARE(slot.statusText(),
            QStringLiteral("Enviando · confirma recepción en la plataforma"));
        QVERIFY(logText().contains(QStringLiteral(
            "servidor=rtmp://127.0.0.1:1/app/*** clave: 12 caracteres, empieza \"past\"")));
        QVERIFY(!logText().contains(QStringLiteral("pasted-key-1")));

        slot.stop();
        QVERIFY(!slot.running());
        QCOMPARE(slot.buttonText(), QStringLiteral("Iniciar"));
        QCOMPARE(slot.statusText(), QStringLiteral("Detenido"));
    }

    void aFailedStartLeavesTheSlotIdle()
    {
        Destination slot(QStringLiteral("Twitch"), std::make_shared<Retirement>());
        const auto start = [&](const char *server, const char *key, int width) {
            return resultOf([&] {
                slot.start(QString::fromUtf8(server), QString::fromUtf8(key), { width, 36 });
                return QString();
            });
        };
        const char *server = "rtmp://127.0.0.1:1/app";
        QCOMPARE(start("rtmp://", "abcdef", 64), badServer);
        QCOMPARE(start(server, "", 64), badKey);
        QCOMPARE(start(server, "abcdef", 5000), QStringLiteral("Perfil de salida invalido"));
        QCOMPARE(start("rtmp://127.0.0.1:1", "abcdef", 64), // no application
            QStringLiteral("No se pudo iniciar salida"));
        QVERIFY(!slot.running());
        QCOMPARE(slot.statusText(), QStringLiteral("Detenido"));
    }
};

NIMBARA_TEST(DestinationTest)
#include "destination_test.moc"
