#include "studio/edit/project_backups.h"
#include "studio/edit/project_saves.h"
#include "support/scenes.h"
#include "support/test_registry.h"

using namespace nimbara;
using namespace nimbara::testing;
using namespace Qt::StringLiterals;

namespace {

/// What the backups hold, newest first.
QByteArrayList contents(const std::vector<ProjectBackup> &backups)
{
    QByteArrayList all;
    for (const ProjectBackup &backup : backups) {
        all.append(readProjectFile(backup.file));
    }
    return all;
}

} // namespace

class ProjectBackupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theLastTenContentsAreKept()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"año.nimbara"_s);
        const QString kept = folder.filePath(u"datos"_s);
        const auto save = [&](const QByteArray &json) {
            backUpProject(kept, folder.path() + u"/x/../año.nimbara"_s, json);
            writeProjectFile(path, json);
        };
        for (int number = 0; number < 13; ++number) {
            save(QByteArray::number(number));
        }
        const QByteArrayList last { "11", "10", "9", "8", "7", "6", "5", "4", "3", "2" };
        QCOMPARE(contents(projectBackups(kept, path)), last);
        save("12"); // as it is already
        QCOMPARE(contents(projectBackups(kept, path)), last);
        writeProjectFile(path, "11"); // brought back
        save("13");
        QCOMPARE(contents(projectBackups(kept, path)), last);
        const QDateTime saved = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(saved, QFileDevice::FileModificationTime));
        file.close();
        save("14"); // with a clock that went back
        const auto backups = projectBackups(kept, path);
        QCOMPARE(contents(backups).mid(0, 2), QByteArrayList({ "13", "11" }));
        QCOMPARE(backups[0].time, saved);
        QVERIFY(projectBackups(kept, folder.filePath(u"otro.nimbara"_s)).empty());
    }

    void aSaveKeepsWhatItReplacesAndGoesOnWhenItCannot()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"culto.nimbara"_s);
        for (const bool works : { true, false }) {
            const QString kept = works ? folder.filePath(u"datos"_s) : path;
            const QByteArray before = works ? "antes" : "después";
            writeProjectFile(path, before);
            ProjectSaves saves(kept);
            saves.save(path, {});
            std::vector<ProjectSaves::Done> done;
            QTRY_VERIFY(!done.empty() || !(done = saves.poll()).empty());
            QVERIFY(done[0].failure.isEmpty());
            QCOMPARE(done[0].warning.isEmpty(), works);
            QCOMPARE(readProjectFile(path), toJson({}));
            QCOMPARE(contents(projectBackups(kept, path)),
                works ? QByteArrayList({ before }) : QByteArrayList());
        }
    }

    /// A password would stay in a file long after the project is rid of it.
    void loginsDoNotGoIntoBackups()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"culto.nimbara"_s);
        Project old;
        old.scenes.of(SceneSet::Streams)
            = { makeScene(u"1"_s, { videoLayer(u"rtsp://ana:getsemani@cam/1"_s) }) };
        for (const QByteArray &json : { toJson(old),
                 QByteArray("{\"version\":1,\"media\":\"rtmp://ana:getsemani@cam/1\"}") }) {
            writeProjectFile(path, json);
            backUpProject(folder.filePath(u"datos"_s), path, "{}");
            const auto kept = contents(projectBackups(folder.filePath(u"datos"_s), path)).value(0);
            QVERIFY2(kept.contains("://cam/1\""), kept);
            QVERIFY(json.contains("getsemani") && !kept.contains("getsemani"));
        }
    }
};

NIMBARA_TEST(ProjectBackupsTest)
#include "project_backups_test.moc"
