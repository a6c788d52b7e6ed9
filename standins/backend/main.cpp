// Stand-in for the service's backend and the public lookup services, for development and
// tests on Linux. Listens on 127.0.0.1 only.
//   halvo-backend [--port N] [--fixtures FILE] [--minimum-version-code N] [--demo]
// With port 0 (the default) a free port is picked; the first line on stdout is always
// "LISTENING <port>".
#include "backendserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"port", "Port to listen on (0 picks a free one).", "port", "0"});
    parser.addOption({"fixtures", "Fixture file with accounts, plans and servers.", "file",
                      QCoreApplication::applicationDirPath() + QStringLiteral("/halvo-backend-fixtures.json")});
    parser.addOption({"minimum-version-code", "Builds below this code must update (default: the fixtures').", "code"});
    parser.addOption({"demo", "Start with the demo accounts' other devices connected."});
    parser.process(app);

    QFile file(parser.value("fixtures"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read fixtures %s\n", qPrintable(file.fileName()));
        return 2;
    }
    QJsonObject fixtures = QJsonDocument::fromJson(file.readAll()).object();

    if (parser.isSet("minimum-version-code")) {
        QJsonObject version = fixtures.value("version").toObject();
        version.insert("minimum_version_code", parser.value("minimum-version-code").toInt());
        fixtures.insert("version", version);
    }
    BackendServer server(fixtures);
    if (parser.isSet("demo"))
        server.api().addDemoConnections();
    const quint16 port = server.listen(QHostAddress::LocalHost, quint16(parser.value("port").toUInt()));
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value("port")));
        return 1;
    }
    std::printf("LISTENING %u\n", unsigned(port));
    std::fflush(stdout);
    return app.exec();
}
