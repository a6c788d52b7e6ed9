#include "app/views/disclosurewrapperstate.h"
#include "app/core/logger.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>

// "Not Now" on the disclosure really ends the program with exit code 0: run in a child
// process, with the real clock and the real way out.
class DisclosureExitTest : public QObject {
    Q_OBJECT

private slots:
    void notNowEndsTheProcessWithZero() {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--reject-disclosure")});
        QVERIFY(child.waitForFinished(20000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("❌ [DISCLOSURE] User rejected VPN disclosure - closing app")),
                 qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("still running")), qPrintable(output));
    }
};

// The child: a gate whose user presses "Not Now"; had the process gone on, it would say so
// and end with 3.
static int rejectDisclosure(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    DisclosureWrapperState gate;
    gate.reject();
    QTimer::singleShot(5000, &app, [] {
        std::puts("still running");
        std::fflush(stdout);
        QCoreApplication::exit(3);
    });
    const int code = app.exec();
    // The event loop ended as asked; what remains of the process must end with 0 as well.
    if (code == 0)
        std::puts("closed");
    return code;
}

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--reject-disclosure") == 0)
        return rejectDisclosure(argc, argv);
    QCoreApplication app(argc, argv);
    DisclosureExitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_disclosureexit.moc"
