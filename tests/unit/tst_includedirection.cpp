// The source tree's folders stand in layers, and an include only runs down them: a folder
// may include its own files and those of a folder below it, never one above. A newcomer can
// then read a folder knowing what it may lean on, and no two folders lean on each other.
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// Top to bottom, from the program's entry (main.cpp). A folder's sub-folders
// (connection/tunnel) share its layer; between them only a circle is refused.
const QStringList kLayers = {QStringLiteral("."),               QStringLiteral("app/startup"),     QStringLiteral("app/views"),
                             QStringLiteral("app/servers"),     QStringLiteral("app/networkinfo"),
                             QStringLiteral("app/connection"),  QStringLiteral("app/account"),
                             QStringLiteral("app/backend"),     QStringLiteral("app/storage"),
                             QStringLiteral("app/utils"),       QStringLiteral("platform"),
                             QStringLiteral("app/core")};

int layerOf(const QString &folder) {
    for (int i = 0; i < kLayers.size(); ++i)
        if (folder == kLayers[i] || folder.startsWith(kLayers[i] + QLatin1Char('/')))
            return i;
    return -1;
}

struct Include {
    QString from; // file, relative to the source root
    QString to;   // file it names, relative to the source root
};

// Every quoted include of the C++ files under root (src/), spelled from root or, for a file
// of the same folder, by its bare name. A bare name that is not in the including file's own
// folder is reported with an empty target: it would only build through an include path.
QList<Include> readIncludes(const QString &root) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QList<Include> includes;
    QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    const QDir base(root);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString from = base.relativeFilePath(path);
        if (from.startsWith(QLatin1String("platform/windows/")))
            continue; // Win32-only, Qt-free, built on its own
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            const QString sibling = QFileInfo(from).path() + QLatin1Char('/') + name;
            if (base.exists(name) && name.contains(QLatin1Char('/')))
                includes.append({from, name});
            else if (base.exists(sibling))
                includes.append({from, QDir::cleanPath(sibling)});
            else if (!name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1String("moc_")))
                includes.append({from, QString()});
        }
    }
    return includes;
}

QString folderOf(const QString &file) { return QFileInfo(file).path(); }

QStringList upwardIncludes(const QList<Include> &includes) {
    QStringList found;
    for (const Include &include : includes) {
        if (include.to.isEmpty()) {
            found << include.from + QStringLiteral(" includes a file of another folder by its bare name");
            continue;
        }
        const int from = layerOf(folderOf(include.from));
        const int to = layerOf(folderOf(include.to));
        if (from < 0 || to < 0)
            found << include.from + QStringLiteral(" -> ") + include.to + QStringLiteral(": a folder of no layer");
        else if (to < from)
            found << include.from + QStringLiteral(" -> ") + include.to;
    }
    return found;
}

// One circle of folders, if any, as "a -> b -> a".
QString folderCircle(const QList<Include> &includes) {
    QHash<QString, QSet<QString>> edges;
    for (const Include &include : includes)
        if (!include.to.isEmpty() && folderOf(include.from) != folderOf(include.to))
            edges[folderOf(include.from)].insert(folderOf(include.to));
    QHash<QString, int> state; // 1 on the current path, 2 done
    QStringList path;
    std::function<QString(const QString &)> visit = [&](const QString &folder) -> QString {
        state[folder] = 1;
        path << folder;
        for (const QString &next : edges.value(folder)) {
            if (state.value(next) == 1)
                return (path.mid(path.indexOf(next)) << next).join(QStringLiteral(" -> "));
            if (state.value(next) == 0)
                if (const QString circle = visit(next); !circle.isEmpty())
                    return circle;
        }
        path.removeLast();
        state[folder] = 2;
        return {};
    };
    QStringList folders = edges.keys();
    folders.sort();
    for (const QString &folder : folders)
        if (state.value(folder) == 0)
            if (const QString circle = visit(folder); !circle.isEmpty())
                return circle;
    return {};
}

void writeFile(const QString &root, const QString &file, const QByteArray &text) {
    QDir(root).mkpath(QFileInfo(file).path());
    QFile out(root + QLatin1Char('/') + file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text);
}

} // namespace

class IncludeDirectionTest : public QObject {
    Q_OBJECT

private slots:
    void theSourceTreeRunsOneWay() {
        const QList<Include> includes = readIncludes(QStringLiteral(HALVO_SOURCE_DIR "/src"));
        QVERIFY(includes.size() > 100);
        const QStringList upward = upwardIncludes(includes);
        QVERIFY2(upward.isEmpty(), qPrintable(upward.join(QLatin1Char('\n'))));
        const QString circle = folderCircle(includes);
        QVERIFY2(circle.isEmpty(), qPrintable(circle));
    }

    // The check itself, on a small tree with one fault of each kind.
    void findsWhatRunsBack_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("core includes a controller")
            << "app/core/clock.cpp" << QByteArray("#include \"app/connection/vpncontroller.h\"\n")
            << "app/core/clock.cpp -> app/connection/vpncontroller.h";
        QTest::newRow("another folder's file by its bare name")
            << "app/views/views.cpp" << QByteArray("#include \"vpncontroller.h\"\n")
            << "app/views/views.cpp includes a file of another folder by its bare name";
        QTest::newRow("a folder of no layer")
            << "app/misc/helper.cpp" << QByteArray("#include \"app/core/clock.h\"\n")
            << "app/misc/helper.cpp -> app/core/clock.h: a folder of no layer";
    }
    void findsWhatRunsBack() {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, fault);
        QTemporaryDir root;
        writeFile(root.path(), QStringLiteral("app/core/clock.h"), "#pragma once\n");
        writeFile(root.path(), QStringLiteral("app/connection/vpncontroller.h"), "#include \"app/core/clock.h\"\n");
        writeFile(root.path(), file, text);
        QCOMPARE(upwardIncludes(readIncludes(root.path())), QStringList{fault});
    }

    void findsACircleWithinALayer() {
        QTemporaryDir root;
        writeFile(root.path(), QStringLiteral("app/connection/tunnel/a.h"), "#include \"app/connection/killswitch/b.h\"\n");
        writeFile(root.path(), QStringLiteral("app/connection/killswitch/b.h"), "#include \"app/connection/tunnel/a.h\"\n");
        const QList<Include> includes = readIncludes(root.path());
        QVERIFY(upwardIncludes(includes).isEmpty());
        QCOMPARE(folderCircle(includes), QStringLiteral("app/connection/killswitch -> app/connection/tunnel -> app/connection/killswitch"));
    }
};

QTEST_GUILESS_MAIN(IncludeDirectionTest)
#include "tst_includedirection.moc"
