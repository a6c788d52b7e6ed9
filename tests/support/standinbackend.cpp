#include "standinbackend.h"

#include "support/hanglimit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {
QString standinsDir() { return QStringLiteral(HALVO_STANDINS_DIR); }
} // namespace

StandinBackend::StandinBackend() {
    _process.setProgram(standinsDir() + QStringLiteral("/halvo-backend"));
    _process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    // Only the error channel is forwarded, so standard output stays readable for the LISTENING
    // line.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The stand-in dies with the test: a test that ends without its destructor (a crash, a
    // fatal check, a world left running) would otherwise leave it holding the forwarded error
    // channel open, and whoever reads the test's output would wait for it for ever.
    _process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    _process.start();
    // On a failed start _port stays 0, and every later call goes to port 0 and gets no answer.
    if (!_process.waitForStarted(kHangLimitMs))
        return;
    // Output can arrive in pieces, so reads continue until a newline ends the line; each wait is
    // bounded by the hang limit.
    QByteArray line;
    while (!line.endsWith('\n') && _process.waitForReadyRead(kHangLimitMs))
        line += _process.readLine();
    // "LISTENING " has 10 characters, so "LISTENING 54321\n" gives mid(10) = "54321\n", trimmed to
    // port 54321; a non-number gives 0.
    if (line.startsWith("LISTENING "))
        _port = quint16(line.mid(10).trimmed().toUInt());
}

StandinBackend::~StandinBackend() {
    // Waiting after the kill lets the process end before the QProcess object is destroyed.
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(kHangLimitMs);
    }
}

QString StandinBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

// Each setting is one KEY=value line; extra is appended as it is, so its own lines need their
// newlines. Without a service_account in the fixtures the name and password lines are left empty.
QByteArray StandinBackend::envText(const QByteArray &extra) const {
    const QJsonObject service = fixtures().value("service_account").toObject();
    QByteArray text;
    text += "BASE_URL=" + baseUrl().toUtf8() + "\n";
    text += "ADMIN_USERNAME=" + service.value("username").toString().toUtf8() + "\n";
    text += "ADMIN_PASSWORD=" + service.value("password").toString().toUtf8() + "\n";
    text += "ADMIN_TOKEN_REFRESH_HOURS=20\n";
    text += "SERVER_FETCH_INTERVAL_MINUTES=30\n";
    text += "IPIFY_URL=" + baseUrl().toUtf8() + "/ipify\n";
    text += "GEOIP_URL=" + baseUrl().toUtf8() + "/geoip\n";
    text += extra;
    return text;
}

// Blocks the caller: a fresh network manager per call, and a local loop that ends on the reply or
// after the hang limit. After a timeout, whatever arrived is read; an empty or non-JSON answer
// becomes an empty object.
QJsonValue StandinBackend::call(const QByteArray &method, const QString &path, const QJsonObject &body) const {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHangLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    delete reply;
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

void StandinBackend::setSwitch(const QJsonObject &rule) { call("POST", QStringLiteral("/__control"), rule); }

void StandinBackend::failNext(const QString &path, int status, int times) {
    setSwitch({{"path", path}, {"status", status}, {"times", times}});
}

void StandinBackend::delayNext(const QString &path, int delayMs, int times) {
    setSwitch({{"path", path}, {"delayMs", delayMs}, {"times", times}});
}

void StandinBackend::holdNext(const QString &path, int times) {
    setSwitch({{"path", path}, {"hold", true}, {"times", times}});
}

void StandinBackend::release(const QString &path) { call("POST", QStringLiteral("/__control/release"), {{"path", path}}); }

// The body travels as a JSON string, so it is read as UTF-8 text here.
void StandinBackend::answerRaw(const QString &path, const QByteArray &body, int status, int times) {
    setSwitch({{"path", path}, {"status", status}, {"body", QString::fromUtf8(body)}, {"times", times}});
}

void StandinBackend::answerBadly(const QString &path, const QString &shape, int times, int count) {
    call("POST", QStringLiteral("/__control/bad-answer"), {{"path", path}, {"shape", shape}, {"times", times}, {"count", count}});
}

void StandinBackend::reset() { call("POST", QStringLiteral("/__control/reset")); }

// Gives 0 when the answer has no "ended" field, as after a timeout.
int StandinBackend::endConnections(const QString &username) {
    return call("POST", QStringLiteral("/__control/end-connections"), {{"username", username}}).toObject().value("ended").toInt();
}

void StandinBackend::setMinimumVersionCode(int code) {
    call("POST", QStringLiteral("/__control/version"), {{"minimum_version_code", code}});
}

QJsonArray StandinBackend::requests(const QString &path) const {
    const QJsonArray all = call("GET", QStringLiteral("/__control/requests")).toArray();
    if (path.isEmpty())
        return all;
    QJsonArray matching;
    for (const QJsonValue &entry : all)
        if (entry.toObject().value("path").toString() == path)
            matching.append(entry);
    return matching;
}

QJsonObject StandinBackend::fixtures() {
    // Read again on each call; a missing file gives an empty object, and then user and password
    // find nothing.
    QFile file(standinsDir() + QStringLiteral("/halvo-backend-fixtures.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject StandinBackend::user(const QString &username) {
    // The first fixture user whose user_name matches; with none, password gives an empty string.
    for (const QJsonValue &value : fixtures().value("users").toArray())
        if (value.toObject().value("user_name").toString() == username)
            return value.toObject();
    return {};
}

QString StandinBackend::password(const QString &username) { return user(username).value("password").toString(); }
