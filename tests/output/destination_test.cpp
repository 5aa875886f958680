#include "output/sink/destination.h"
#include "support/error_of.h"
#include "support/log_text.h"
#include "support/test_registry.h"

using namespace nimbara;
using namespace nimbara::testing;
using namespace Qt::StringLiterals;

namespace {

const auto badServer = u"Servidor RTMP/RTMPS inválido. Separa la clave del servidor."_s;
const auto badKey = u"Clave de transmisión inválida"_s;
const auto noPath = u"Al servidor RTMP le falta la aplicación, por ejemplo rtmp://servidor/live"_s;

} // namespace

class DestinationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QFile::remove(logFilePath()); }

    void checksTheServer()
    {
        // What is made of the server's address; nothing when it is refused.
        std::vector<std::pair<QString, QString>> rows { { u"  RTMP://host/a b "_s,
            u"rtmp://host/a%20b"_s } };
        for (const char *good :
            { "rtmp://host/app", "rtmps://host:443/rtmp/", "rtmp://[::1]:1935/app" }) {
            rows.emplace_back(QLatin1String(good), QLatin1String(good));
        }
        for (const QString &bad :
            u" rtmp:// rtmp:///app host/app http://host/app rtmpt://host/app "
            "rtmp://user@host/app rtmp://user:word@host/app rtmps://host:443/rtmp?key=abc "
            "rtmp://host/app? rtmp://host/app#abc rtmp://host:99999/app"_s.split(u' ')) {
            rows.emplace_back(bad, QString());
        }
        for (const DestinationPreset &preset : destinationPresets()) {
            const QString server = QString::fromUtf8(preset.server);
            rows.emplace_back(server, server == u"rtmp://"_s ? QString() : server);
        }
        for (const auto &[typed, wanted] : rows) {
            QString checked;
            const QString error = errorOf([&] { return checked = checkedServer(typed); });
            QVERIFY2(checked == wanted, qPrintable(typed));
            QCOMPARE(error, wanted.isEmpty() ? badServer : QString());
        }
        for (const auto &bare : { u"rtmp://host"_s, u"rtmp://host:1935//"_s }) {
            QCOMPARE(errorOf([&] { return checkedServer(bare); }), noPath);
        }
    }

    void checksTheKey()
    {
        QCOMPARE(checkedKey(u" \tabc-1\n"_s), u"abc-1"_s);
        QCOMPARE(checkedKey(u"a/b&c=%20"_s), u"a/b&c=%20"_s);
        for (const char *text : { "", "   ", "a b", "a\tb", "a?b", "a#b" }) {
            QCOMPARE(errorOf([&] { return checkedKey(QLatin1String(text)); }), badKey);
        }
        QVERIFY(errorOf([] { return checkedKey(u"abc/"_s); }).contains(u"no puede terminar"));
        for (const QString &server : { u"rtmp://host/app"_s, u"rtmp://host/app/"_s }) {
            QCOMPARE(streamLocation(server, u"k"_s), u"rtmp://host/app/k"_s);
        }
    }

    void logsTheStartWithoutTheKey()
    {
        for (const auto &[key, told] : { std::pair { u"abc"_s, u"3 caracteres, empieza \"abc\""_s },
                 { u"abcd"_s, u"4 caracteres, empieza \"abcd\""_s },
                 { u"abcde"_s, u"5 caracteres, empieza \"abcd\""_s },
                 { u"%1%2-fghijklmnopqrst"_s, u"20 caracteres, empieza \"%1%2\""_s } }) {
            QCOMPARE(startLogLine(u"YouTube"_s, u"rtmp://h/a%20b"_s, key),
                u"Salida YouTube: servidor=rtmp://h/a%20b clave: "_s + told);
        }
    }

    void startsAndStopsWithoutLoggingTheKey()
    {
        EncoderPool encoders;
        Destination slot(u"YouTube"_s, std::make_shared<Retirement>(), encoders);
        // Port 1 refuses at once; the start itself does not wait for that. The key is in the path
        // as well, as if pasted into the wrong field.
        slot.start(u"rtmp://127.0.0.1:1/app/pasted-key-1"_s, u" pasted-key-1 "_s, { 64, 36 });
        QVERIFY(slot.running());
        QCOMPARE(slot.buttonText(), u"Detener"_s);
        QCOMPARE(slot.statusText(), u"Enviando · confirma recepción en la plataforma"_s);
        QVERIFY(logText().contains(
            u"servidor=rtmp://127.0.0.1:1/app/*** clave: 12 caracteres, empieza \"past\""_s));
        QVERIFY(!logText().contains(u"pasted-key-1"_s));

        slot.stop();
        QVERIFY(!slot.running());
        QCOMPARE(slot.buttonText(), u"Iniciar"_s);
        QCOMPARE(slot.statusText(), u"Detenido"_s);
    }

    void aFailedStartLeavesTheSlotIdle()
    {
        EncoderPool encoders;
        Destination slot(u"Twitch"_s, std::make_shared<Retirement>(), encoders);
        const QString server = u"rtmp://127.0.0.1:1"_s;
        for (const auto &[url, key, width, error] :
            { std::tuple { u"rtmp://"_s, u"abcdef"_s, 64, badServer },
                { server + u"/app"_s, QString(), 64, badKey },
                { server + u"/app"_s, u"abcdef"_s, 5000, u"Perfil de salida invalido"_s },
                { server, u"abcdef"_s, 64, noPath } }) {
            QCOMPARE(errorOf([&, &to = url, &with = key, w = width] {
                return slot.start(to, with, { w, 36 }), 0;
            }),
                error);
            QVERIFY(!slot.running());
            QCOMPARE(slot.statusText(), u"Detenido"_s);
        }
    }
};

NIMBARA_TEST(DestinationTest)
#include "destination_test.moc"
