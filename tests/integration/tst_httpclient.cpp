#include "app/backend/httpclient.h"
#include "support/networktesting.h"
#include "support/standinbackend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>

// The HTTP client against the stand-in over loopback: answers, failures and the two kinds of steps.
class HttpClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinBackend> backend;
    // Time moves only through advance(); the receive-timeout test uses this to place the deadline
    // to the millisecond.
    ManualClock clock;

    HttpClient *makeClient() { return new HttpClient({backend->baseUrl()}, this); }

private slots:
    void init() {
        // Installed before any client exists, so the delays a client arms are requested on the
        // manual clock and can be counted.
        Clock::setCurrent(&clock);
        backend = std::make_unique<StandinBackend>();
        QVERIFY(backend->isRunning());
    }
    void cleanup() {
        backend.reset();
        Clock::setCurrent(nullptr);
    }

    void decodesJsonAndHandsTextOnAsText() {
        HttpClient *client = makeClient();
        const HttpResponse json = awaitNetworkTask(client->get(QStringLiteral("/ipify"), QUrlQuery("format=json")), clock);
        QCOMPARE(json.status, 200);
        QVERIFY(json.jsonBody);
        QCOMPARE(json.body.toObject().value("ip").toString(), QStringLiteral("198.51.100.23"));

        const HttpResponse text = awaitNetworkTask(client->get(QStringLiteral("/ipify")), clock);
        QVERIFY(!text.jsonBody);
        QCOMPARE(text.body.toString(), QStringLiteral("198.51.100.23\n"));
    }

    void sendsJsonBodiesInTheGivenKeyOrder() {
        HttpClient *client = makeClient();
        // The body text recorded below must keep username before password, so the key order given
        // here has to survive serialisation.
        OrderedJson body = OrderedJson::object({{"username", "nobody"}, {"password", "x"}});
        try {
            awaitNetworkTask(client->post(QStringLiteral("/custom/v1/login"), body), clock);
            QFAIL("a wrong password must fail");
        } catch (const HttpRequestError &) {
        }
        const QJsonObject sent = backend->requests(QStringLiteral("/custom/v1/login")).first().toObject();
        QCOMPARE(sent.value("body").toString(), QStringLiteral(R"({"username":"nobody","password":"x"})"));
        QCOMPARE(sent.value("headers").toObject().value("content-type").toString(), QStringLiteral("application/json"));
    }

    void answerOutsideSuccessCarriesStatusAndDecodedBody() {
        HttpClient *client = makeClient();
        try {
            awaitNetworkTask(client->post(QStringLiteral("/custom/v1/login"),
                                          OrderedJson::object({{"username", "member"}, {"password", "wrong-password"}})),
                             clock);
            QFAIL("expected an error");
        } catch (const HttpRequestError &error) {
            QCOMPARE(error.kind(), HttpRequestError::Kind::BadAnswer);
            QCOMPARE(error.status(), 403);
            QVERIFY(error.answer().has_value());
            QCOMPARE(error.answer()->body.toObject().value("message").toString(), QStringLiteral("Incorrect username or password."));
            QVERIFY(error.text().contains(QStringLiteral("403")));
            QVERIFY(error.text().contains(QStringLiteral("POST /custom/v1/login")));
            // The error text names the status and the method with the path, but never carries the
            // request body.
            QVERIFY(!error.text().contains(QStringLiteral("wrong-password")));
        }
    }

    void malformedJsonIsABadAnswer() {
        // The body is served as given, so the status is 200, yet decoding fails and the error is
        // still BadAnswer.
        backend->answerRaw(QStringLiteral("/custom/v1/legal/documents"), "{\"success\": tru");
        HttpClient *client = makeClient();
        try {
            awaitNetworkTask(client->get(QStringLiteral("/custom/v1/legal/documents")), clock);
            QFAIL("expected an error");
        } catch (const HttpRequestError &error) {
            QCOMPARE(error.kind(), HttpRequestError::Kind::BadAnswer);
            QCOMPARE(error.status(), 200);
            QVERIFY(error.text().contains(QStringLiteral("unreadable JSON")));
        }
    }

    void refusedConnectionIsAConnectionFailureWithoutStatus() {
        // Listening and then closing leaves a local port with nothing behind it, so connecting
        // there is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        HttpClient client({QStringLiteral("http://127.0.0.1:%1").arg(closedPort)});
        try {
            awaitNetworkTask(client.get(QStringLiteral("/anything")), clock);
            QFAIL("expected an error");
        } catch (const HttpRequestError &error) {
            QCOMPARE(error.kind(), HttpRequestError::Kind::ConnectionFailure);
            // No answer ever arrived, so the status stays 0 and there is no decoded answer.
            QCOMPARE(error.status(), 0);
            QVERIFY(!error.answer().has_value());
        }
    }

    void silentPeerGivesAReceiveTimeoutOnTheClock() {
        backend->delayNext(QStringLiteral("/custom/v1/legal/documents"), 60000);
        // The third duration, 5000 ms, differs from the other two (8000 ms), so counting 5000 ms
        // requests on the clock counts receive timeouts only.
        HttpClient client({backend->baseUrl(), milliseconds(8000), milliseconds(8000), milliseconds(5000)});
        const auto receiveTimeoutsArmed = [this] {
            return std::count(clock.requestedDelays().begin(), clock.requestedDelays().end(), 5000);
        };
        // Counting from the baseline ignores any 5000 ms delays requested before this request.
        const auto armedBefore = receiveTimeoutsArmed();
        std::optional<HttpRequestError> failure;
        bool done = false;
        // Spawned rather than awaited, so the test can advance the clock while the request hangs;
        // the coroutine writes into locals that outlive it, because the test waits for done.
        spawn([](HttpClient &c, std::optional<HttpRequestError> &out, bool &finished) -> QCoro::Task<> {
            try {
                co_await c.get(QStringLiteral("/custom/v1/legal/documents"));
            } catch (const HttpRequestError &error) {
                out = error;
            }
            finished = true;
        }(client, failure, done), QStringLiteral("hanging request"));
        QTRY_COMPARE_WITH_TIMEOUT(backend->requests(QStringLiteral("/custom/v1/legal/documents")).size(), 1, kHangLimitMs);
        // The request is out and the client knows it: only the answer is missing.
        QTRY_COMPARE_WITH_TIMEOUT(receiveTimeoutsArmed(), armedBefore + 1, kHangLimitMs);
        // At 4999 ms the deadline has not been reached; the last 1 ms makes exactly 5000 and fires
        // it.
        clock.advance(milliseconds(4999));
        QVERIFY(!done);
        clock.advance(milliseconds(1));
        QTRY_VERIFY_WITH_TIMEOUT(done, kHangLimitMs);
        QVERIFY(failure.has_value());
        QCOMPARE(failure->kind(), HttpRequestError::Kind::ReceiveTimeout);
        QVERIFY(failure->text().contains(QStringLiteral("Receive timeout")));
        QCOMPARE(failure->status(), 0);
    }

    void requestStepCanAnswerAndErrorStepCanResendACopy() {
        HttpClient *client = makeClient();
        client->addRequestStep([](HttpRequest &request) { return tagRequest(request); });
        const HttpResponse local = awaitNetworkTask(client->get(QStringLiteral("/answered-locally")), clock);
        QCOMPARE(local.status, 299);
        QVERIFY(backend->requests().isEmpty());

        int runs = 0;
        // The copy is sent with SkipResending, so its failure cannot trigger this step again and
        // loop.
        client->addErrorStep([client, &runs](const HttpRequestError &error) { return resendOnce(client, error, &runs); },
                             HttpClient::ErrorStepKind::Resending);
        // A plain step runs for the copy's failure too.
        int seen = 0;
        client->addErrorStep([&seen](const HttpRequestError &) { return countFailure(&seen); });

        // One failure: the copy succeeds and the caller sees its answer.
        const QString path = QStringLiteral("/custom/v1/legal/documents");
        // Trace: the original fails with 500, the resending step runs (runs becomes 1), and the
        // copy gets 200. Two requests are recorded, and the second carries the tag.
        backend->failNext(path, 500, 1);
        const HttpResponse answer = awaitNetworkTask(client->get(path), clock);
        QCOMPARE(answer.status, 200);
        QCOMPARE(runs, 1);
        const QJsonArray sent = backend->requests(path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].toObject().value("headers").toObject().value("x-test").toString(), QStringLiteral("1"));

        // Two failures: the copy's failure does not pass the error step again.
        backend->failNext(path, 502, 2);
        // Trace: the original fails with 502, the resending step runs (runs becomes 2), and the
        // copy also fails with 502. The plain step sees the copy's failure (seen becomes 1), and
        // that error reaches the caller. Four requests in all.
        try {
            awaitNetworkTask(client->get(path), clock);
            QFAIL("expected an error");
        } catch (const HttpRequestError &error) {
            QCOMPARE(error.status(), 502);
        }
        QCOMPARE(runs, 2);
        QCOMPARE(backend->requests(path).size(), 4);
        QCOMPARE(seen, 1); // the copy's failure passed the plain step
    }

private:
    // Returning an answer stops the request there; nullopt lets it go on to the network.
    static QCoro::Task<std::optional<HttpResponse>> tagRequest(HttpRequest &request) {
        request.setHeader("X-Test", "1");
        if (request.path == QLatin1String("/answered-locally"))
            co_return HttpResponse{299, QJsonValue(QStringLiteral("local")), false, {}};
        co_return std::nullopt;
    }

    static QCoro::Task<std::optional<HttpResponse>> countFailure(int *seen) {
        ++*seen;
        co_return std::nullopt;
    }

    // The error is taken by value, so the request it holds stays in the coroutine frame across the
    // co_await.
    static QCoro::Task<std::optional<HttpResponse>> resendOnce(HttpClient *client, HttpRequestError error, int *runs) {
        ++*runs;
        co_return co_await client->send(error.request(), HttpClient::ErrorSteps::SkipResending);
    }
};

// No GUI is needed, only an event loop for the sockets and the coroutines.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_httpclient.moc"
