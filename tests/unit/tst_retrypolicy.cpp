/*
 * Tests ApiService's static retry rules. shouldRetry decides from an HttpRequestError's kind and,
 * for bad answers, its HTTP status, and retryWait gives the delay before each numbered attempt.
 * Every error is built by the local failure helper around the same GET request.
 */
#include "app/backend/apiservice.h"
#include "support/testing.h"

// Which failures the backend client retries, and how long it waits before each attempt.
class RetryPolicyTest : public QObject {
    Q_OBJECT

    static HttpRequestError failure(HttpRequestError::Kind kind, int status = 0) {
        // A status of 0 leaves the response empty, like a time-out that never got an answer; any
        // other status gets a response that carries only that status.
        std::optional<HttpResponse> answer;
        if (status)
            answer = HttpResponse{status, QJsonValue(), false, {}};
        return HttpRequestError(kind, HttpRequest::get(QStringLiteral("/custom/v1/user/profile")), answer);
    }

private slots:
    void decision_data() {
        using Kind = HttpRequestError::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("retried");
        QTest::newRow("cancelled") << int(Kind::Cancelled) << 0 << false;
        // 401 and 403 are not retried. Among statuses, only 429, 500, 502 and 503 are retried, so
        // 504 and the 4xx client errors are not.
        QTest::newRow("401") << int(Kind::BadAnswer) << 401 << false;
        QTest::newRow("403") << int(Kind::BadAnswer) << 403 << false;
        QTest::newRow("connection timeout") << int(Kind::ConnectionTimeout) << 0 << true;
        QTest::newRow("send timeout") << int(Kind::SendTimeout) << 0 << true;
        QTest::newRow("receive timeout") << int(Kind::ReceiveTimeout) << 0 << true;
        QTest::newRow("429") << int(Kind::BadAnswer) << 429 << true;
        QTest::newRow("500") << int(Kind::BadAnswer) << 500 << true;
        QTest::newRow("502") << int(Kind::BadAnswer) << 502 << true;
        QTest::newRow("503") << int(Kind::BadAnswer) << 503 << true;
        QTest::newRow("504") << int(Kind::BadAnswer) << 504 << false;
        QTest::newRow("400") << int(Kind::BadAnswer) << 400 << false;
        QTest::newRow("404") << int(Kind::BadAnswer) << 404 << false;
        QTest::newRow("422") << int(Kind::BadAnswer) << 422 << false;
        QTest::newRow("refused connection") << int(Kind::ConnectionFailure) << 0 << false;
        QTest::newRow("bad certificate") << int(Kind::BadCertificate) << 0 << false;
        // An unreadable 200 counts as a bad answer and is not retried, and neither are refused
        // connections, certificate errors or other failures.
        QTest::newRow("unreadable 200") << int(Kind::BadAnswer) << 200 << false;
        QTest::newRow("other") << int(Kind::Other) << 0 << false;
    }
    void decision() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, retried);
        QCOMPARE(ApiService::shouldRetry(failure(HttpRequestError::Kind(kind), status)), retried);
    }

    void waits_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("waits");
        // Waits after a 429 start at 7 s and grow by 2 s per attempt, while other retried failures
        // start at 1 s and double.
        QTest::newRow("429 waits 7, 9, 11 s") << 429 << QList<int>{7000, 9000, 11000};
        QTest::newRow("500 waits 1, 2, 4 s") << 500 << QList<int>{1000, 2000, 4000};
        QTest::newRow("time-out waits 1, 2, 4 s") << 0 << QList<int>{1000, 2000, 4000};
    }
    void waits() {
        QFETCH(int, status);
        QFETCH(QList<int>, waits);
        const HttpRequestError first = status ? failure(HttpRequestError::Kind::BadAnswer, status)
                                              : failure(HttpRequestError::Kind::ReceiveTimeout);
        QList<int> asked;
        // Asks for the wait of each attempt from 1 to kRetryAttempts, so the three-value lists
        // hold only when there are three attempts.
        for (int attempt = 1; attempt <= ApiService::kRetryAttempts; ++attempt)
            asked.append(int(ApiService::retryWait(first, attempt).count()));
        QCOMPARE(asked, waits);
    }
};

QTEST_GUILESS_MAIN(RetryPolicyTest)
#include "tst_retrypolicy.moc"
