#include "app/account/supportlinks.h"
#include "support/clientfixture.h"
#include "support/fakeurlopener.h"

namespace {
// The path every override and delay in these tests is set on.
const QString kLinksPath = QStringLiteral("/custom/v1/client/social-links");
// Expected when the reply cannot be read as links at all: a non-text address, a non-object body, a
// 500 status or no backend. These rows are also the only ones expected to log the error line.
const QString kCouldNotLoad = QStringLiteral("Could not load support links. Please try again.");
} // namespace

// The support screen's state against the stand-in backend.
class SupportLinksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;
    // Reset before the fixture in cleanup, the reverse of the order init made them in.
    std::unique_ptr<FakeUrlOpener> opener;

private slots:
    // The fixture comes first and its backend is checked to be running before any test sends a
    // request.
    void init() {
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
        opener = std::make_unique<FakeUrlOpener>();
    }
    void cleanup() {
        opener.reset();
        f.reset();
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("telegram");
        QTest::addColumn<QString>("whatsapp");
        QTest::addColumn<QString>("error");
        QTest::newRow("the stand-in's links") << QByteArray() << 200 << "https://t.me/halvovpn"
                                              << "https://wa.me/15550100" << "";
        QTest::newRow("telegram only") << QByteArray("{\"success\":true,\"data\":{\"telegram_url\":\"https://t.me/x\"}}")
                                       << 200 << "https://t.me/x" << "" << "";
        QTest::newRow("both empty") << QByteArray(R"({"success":true,"data":{"telegram_url":"","whatsapp_url":null}})")
                                    << 200 << "" << "" << "";
        // A reply that parses but refuses, with success false or as text, or a 2xx status other
        // than 200, gives this message, unless the reply carries its own message.
        QTest::newRow("refused without message") << QByteArray(R"({"success":false})") << 200 << "" << ""
                                                 << "Failed to load support links.";
        QTest::newRow("refused with message") << QByteArray(R"({"success":false,"message":"Support is offline"})") << 200
                                              << "" << "" << "Support is offline";
        QTest::newRow("success as text") << QByteArray(R"({"success":"true","data":{}})") << 200 << "" << ""
                                         << "Failed to load support links.";
        QTest::newRow("other 2xx status") << QByteArray(R"({"success":true,"data":{}})") << 202 << "" << ""
                                          << "Failed to load support links.";
        // A wrong type inside data fails the whole reply, not just that address.
        QTest::newRow("address not a text") << QByteArray(R"({"success":true,"data":{"telegram_url":5}})") << 200 << ""
                                            << "" << kCouldNotLoad;
        QTest::newRow("answer not an object") << QByteArray(R"([1,2])") << 200 << "" << "" << kCouldNotLoad;
        QTest::newRow("server error") << QByteArray(R"({"message":"boom"})") << 500 << "" << "" << kCouldNotLoad;
    }
    void answers() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, telegram);
        QFETCH(QString, whatsapp);
        QFETCH(QString, error);
        if (!answer.isEmpty())
            f->backend.answerRaw(kLinksPath, answer, status, -1);
        SupportLinks links;
        // A new SupportLinks counts as loading before any fetch has started.
        QVERIFY(links.isLoading());
        f->await(links.fetchSocialLinks());
        QVERIFY(!links.isLoading());
        QCOMPARE(links.telegramUrl(), telegram);
        QCOMPARE(links.whatsappUrl(), whatsapp);
        QCOMPARE(links.hasError(), !error.isEmpty());
        QCOMPARE(links.errorMessage(), error);
        // Compared as a bool: the log line must appear exactly for rows expecting kCouldNotLoad
        // and be absent for a refusal.
        QCOMPARE(f->log.contains(QStringLiteral("❌ [SUPPORT] Error fetching social links: ")), error == kCouldNotLoad);
    }

    // Only the error is set by a refused fetch; the telegram address from the first fetch stays.
    void failureKeepsTheAddresses() {
        SupportLinks links;
        f->await(links.fetchSocialLinks());
        QCOMPARE(links.telegramUrl(), QStringLiteral("https://t.me/halvovpn"));
        f->backend.answerRaw(kLinksPath, R"({"success":false})");
        f->await(links.fetchSocialLinks());
        QCOMPARE(links.errorMessage(), QStringLiteral("Failed to load support links."));
        QCOMPARE(links.telegramUrl(), QStringLiteral("https://t.me/halvovpn"));
    }

    void unreachableBackend() {
        // Swaps the backend's base URL for port 9 on loopback in the env text, before offline is
        // constructed, so its request fails.
        AppConstants::loadFromText(f->backend.envText().replace(f->backend.baseUrl().toUtf8(), "http://127.0.0.1:9"));
        ApiService offline;
        SupportLinks links(&offline);
        f->await(links.fetchSocialLinks());
        QCOMPARE(links.errorMessage(), kCouldNotLoad);
        QVERIFY(!links.isLoading());
    }

    // The reply is held back, and close comes before it arrives; 2000 ms later only the change
    // from starting the fetch has been signalled, loading stays true and no address is set.
    void fetchAfterCloseChangesNothing() {
        SupportLinks links;
        QSignalSpy changed(&links, &SupportLinks::changed);
        f->backend.delayNext(kLinksPath, 200);
        links.fetch();
        links.close();
        f->run(milliseconds(2000));
        QCOMPARE(changed.count(), 1); // the start of the fetch only
        QVERIFY(links.isLoading());
        QCOMPARE(links.telegramUrl(), QString());
    }

    void launch_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("openerAnswer");
        QTest::addColumn<int>("handedOn");
        QTest::addColumn<bool>("notice");
        // handedOn counts asks to the opener; a refusing opener is still asked once, opens nothing
        // and leaves a notice.
        QTest::newRow("https") << "https://t.me/halvovpn" << true << 1 << false;
        QTest::newRow("opener refuses") << "https://t.me/halvovpn" << false << 1 << true;
        QTest::newRow("plain http") << "http://t.me/halvovpn" << true << 0 << true;
        QTest::newRow("app scheme") << "tg://resolve?domain=halvovpn" << true << 0 << true;
        QTest::newRow("file") << "file:///etc/passwd" << true << 0 << true;
        QTest::newRow("no host") << "https:///path" << true << 0 << true;
        QTest::newRow("not an address") << "not a link" << true << 0 << true;
    }
    void launch() {
        QFETCH(QString, address);
        QFETCH(bool, openerAnswer);
        QFETCH(int, handedOn);
        QFETCH(bool, notice);
        opener->openable = openerAnswer;
        SupportLinks links;
        links.launchUrl(address);
        QCOMPARE(opener->asked.size(), handedOn);
        // Opens are counted only when the opener agrees, so with refusal this is 0 even when
        // asked.
        QCOMPARE(opener->opened.size(), openerAnswer ? handedOn : 0);
        // A notice is recorded as a view titled "Error"; its text and 3000 ms duration are checked
        // next.
        QCOMPARE(f->views.titles(), notice ? QStringList{QStringLiteral("Error")} : QStringList{});
        if (notice) {
            QCOMPARE(f->views.notices.first().text, QStringLiteral("Could not open link. Please try again."));
            QCOMPARE(f->views.notices.first().durationMs, 3000);
        }
    }
};

QTEST_MAIN(SupportLinksTest)
#include "tst_supportlinks.moc"
