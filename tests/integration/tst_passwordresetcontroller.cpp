/*
 * Tests PasswordResetController against the backend held by a ClientFixture: step 1 sends the
 * e-mail to the initiate path, and step 2 checks the code on the verify path and then sends the
 * new password to set-password. The fixture's views record every notice, closed dialog and back
 * step, and its log keeps every message, so the tests check what the user saw and what was
 * written. Tests either await a controller task or call a start method and then drive fixture time
 * with settle, run or runUntil. The data-driven tests use answerRaw to replace the backend's
 * answer for a single path with a chosen body and status.
 */
#include "app/account/passwordresetcontroller.h"
#include "app/views/passwordresetscope.h"
#include "support/clientfixture.h"

#include <QJsonArray>

namespace {
const QString kEmail = QStringLiteral("member@halvovpn.test");
const QString kInitiate = QStringLiteral("/password-reset/v1/initiate");
const QString kVerify = QStringLiteral("/password-reset/v1/verify");
const QString kSetPassword = QStringLiteral("/password-reset/v1/set-password");
// The leak check at the end looks for this value trimmed, without its trailing space.
const QString kNewPassword = QStringLiteral("member-Fresh 9931 ");

// Reads the code the backend expects for the member account, so the tests never hardcode a valid
// code.
QString memberCode() { return StandinBackend::user(QStringLiteral("member")).value("reset_code").toString(); }
} // namespace

// The password reset against the stand-in backend: its two steps, their notices and step
// rules, the close one second after success, and a log that never holds a code or password.
class PasswordResetControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;

    // The fixture registers the controller, which is why a later ServiceLocator remove can drop
    // it.
    PasswordResetController *start() { return f->put(new PasswordResetController); }

    // A controller that reached step 2 for the demo account.
    PasswordResetController *atStepTwo() {
        PasswordResetController *reset = start();
        f->await(reset->initiateReset(kEmail));
        // Clears the step-1 notice so that onlyNotice sees only what step 2 produces.
        f->views.notices.clear();
        return reset;
    }

    // Stops the whole run with qFatal instead of failing one check, so that first() is never
    // called on an empty list.
    const Notice &onlyNotice() {
        if (f->views.notices.size() != 1)
            qFatal("expected one notice, got %d", int(f->views.notices.size()));
        return f->views.notices.first();
    }

private slots:
    void init() {
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
    }
    void cleanup() { f.reset(); }

    void initialStateAndLog() {
        PasswordResetController *reset = start();
        QCOMPARE(reset->currentStep(), 1);
        QCOMPARE(reset->email(), QString());
        QVERIFY(!reset->isLoading());
        QVERIFY(reset->obscureNewPassword());
        QVERIFY(reset->obscureConfirmPassword());
        QVERIFY(f->log.contains(QStringLiteral("🔧 [PWD_RESET] PasswordResetController initialized")));
        f->views.notices.clear();
        ServiceLocator::instance().remove<PasswordResetController>();
        // Removing the controller from the ServiceLocator is what produces the closing log line.
        QVERIFY(f->log.contains(QStringLiteral("🔧 [PWD_RESET] PasswordResetController closing - cleaning up state")));
    }

    void codeSentMovesToStepTwo() {
        PasswordResetController *reset = start();
        QSignalSpy loading(reset, &PasswordResetController::isLoadingChanged);
        f->await(reset->initiateReset(kEmail));
        // Loading turns on and then off again, which gives two change signals.
        QCOMPARE(loading.count(), 2);
        QVERIFY(!reset->isLoading());
        QCOMPARE(reset->currentStep(), 2);
        QCOMPARE(reset->email(), kEmail);
        const Notice &notice = onlyNotice();
        QCOMPARE(notice.title, QStringLiteral("Success"));
        QCOMPARE(notice.text, QStringLiteral("Verification code sent. Please check your email."));
        QCOMPARE(notice.background, NoticeColors::success);
        QCOMPARE(notice.durationMs, 4000);
        QCOMPARE(notice.cornerRadiusWp, std::optional<double>(3));
        const QJsonArray sent = f->backend.requests(kInitiate);
        QCOMPARE(sent.size(), 1);
        // The request body holds exactly one field, the e-mail address.
        QCOMPARE(sent[0].toObject().value("body").toString(), QStringLiteral(R"({"email":"member@halvovpn.test"})"));
    }

    void codeRequestFailures_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("switchBody"); // empty: the stand-in answers itself
        QTest::addColumn<int>("switchStatus");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("duration");
        // No body is supplied, so the backend's own 404 answer and its message are used for the
        // unknown address.
        QTest::newRow("unknown address, 404 with a message")
            << QStringLiteral("nobody@halvovpn.test") << QString() << 0 << QStringLiteral("Error")
            << QStringLiteral("No account is registered with this e-mail address.") << 4000;
        // Any success status other than the expected one is a Warning that shows the status, not a
        // Success.
        QTest::newRow("another success status")
            << kEmail << QStringLiteral("{}") << 201 << QStringLiteral("Warning")
            << QStringLiteral("Unexpected response from server. Status: 201") << 4000;
        QTest::newRow("failure without a message")
            << kEmail << QStringLiteral(R"({"error":"bad"})") << 422 << QStringLiteral("Error")
            << QStringLiteral("Failed to send verification code") << 4000;
        // A message that is not a string falls back to the generic text.
        QTest::newRow("message that is no text")
            << kEmail << QStringLiteral(R"({"message":17})") << 409 << QStringLiteral("Error")
            << QStringLiteral("Failed to send verification code") << 4000;
    }
    void codeRequestFailures() {
        QFETCH(QString, email);
        QFETCH(QString, switchBody);
        QFETCH(int, switchStatus);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, duration);
        if (!switchBody.isEmpty())
            f->backend.answerRaw(kInitiate, switchBody.toUtf8(), switchStatus);
        PasswordResetController *reset = start();
        f->await(reset->initiateReset(email));
        QCOMPARE(reset->currentStep(), 1);
        // A failed step 1 stays on step 1 but still keeps the e-mail that was typed.
        QCOMPARE(reset->email(), email);
        QVERIFY(!reset->isLoading());
        const Notice &notice = onlyNotice();
        QCOMPARE(notice.title, title);
        QCOMPARE(notice.text, text);
        QCOMPARE(notice.durationMs, duration);
        // The expected colour follows from the title: warning for Warning, error for everything
        // else.
        QCOMPARE(notice.background, title == QLatin1String("Warning") ? NoticeColors::warning : NoticeColors::error);
    }

    void noNetwork_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("code request") << 1 << QStringLiteral("Failed to send verification code");
        QTest::newRow("reset") << 2 << QStringLiteral("Password reset failed");
    }
    void noNetwork() {
        QFETCH(int, step);
        QFETCH(QString, text);
        // Nothing listens on the discard port.
        AppConstants::loadFromText(QByteArrayLiteral("BASE_URL=http://127.0.0.1:9\n"));
        PasswordResetController *reset = start();
        if (step == 1)
            f->await(reset->initiateReset(kEmail));
        else
            f->await(reset->resetPassword(QStringLiteral("48291"), kNewPassword));
        const Notice &notice = onlyNotice();
        QCOMPARE(notice.title, QStringLiteral("Error"));
        QCOMPARE(notice.text, text);
        QCOMPARE(notice.durationMs, 4000);
        QVERIFY(!reset->isLoading());
        // A network failure never takes a back step.
        QCOMPARE(f->views.backSteps, 0);
    }

    void resetSucceedsAndClosesItsOwnDialogASecondLater_data() {
        QTest::addColumn<bool>("otherDialogBeneath");
        QTest::newRow("alone") << false;
        QTest::newRow("the disclosure open beneath") << true;
    }
    void resetSucceedsAndClosesItsOwnDialogASecondLater() {
        QFETCH(bool, otherDialogBeneath);
        PasswordResetController *reset = atStepTwo();
        if (otherDialogBeneath)
            f->views.openDialog(QStringLiteral("VpnDisclosureModal"), {}, {});
        const int own = f->views.openDialog(QStringLiteral("ForgotPasswordDialog"), {}, {});
        reset->setDialogId(own);
        // The start method returns at once; settle then lets both the verify and set-password
        // requests complete.
        reset->startResetPassword(memberCode(), kNewPassword);
        f->settle();
        // Loading stays on after success, until the delayed close runs.
        QVERIFY(reset->isLoading());
        const Notice &notice = onlyNotice();
        QCOMPARE(notice.title, QStringLiteral("Success"));
        QCOMPARE(notice.text, QStringLiteral("Password reset successful. You can now login."));
        QCOMPARE(notice.durationMs, 3000);
        QCOMPARE(f->backend.requests(kVerify).size(), 1);
        QCOMPARE(f->backend.requests(kSetPassword).size(), 1);
        // At 900 ms nothing has closed yet; the next 100 ms reaches the 1000 ms mark at which the
        // close happens.
        f->run(milliseconds(900));
        QVERIFY(f->views.closedDialogs.isEmpty());
        f->run(milliseconds(100));
        // The go-back step: the success notice goes, then this dialog and no other.
        QCOMPARE(f->views.noticesClosed, 1);
        QCOMPARE(f->views.closedDialogs.size(), 1);
        // Only the id set through setDialogId is closed, so the disclosure dialog beneath it stays
        // open.
        QCOMPARE(f->views.closedDialogs.first().first, own);
        QCOMPARE(f->views.allDialogsClosed, 0);
        QCOMPARE(f->views.isDialogOpen(), otherDialogBeneath);
        QVERIFY(!reset->isLoading());
        // A successful reset leaves the step as it was.
        QCOMPARE(reset->currentStep(), 2);

        // The new password signs in, the old one no longer does.
        const HttpResponse signedIn = f->await(f->api->login(QStringLiteral("member"), kNewPassword));
        QCOMPARE(signedIn.status, 200);
        // The old password from the backend's member record is now refused with an
        // HttpRequestError.
        QVERIFY_THROWS_EXCEPTION(HttpRequestError,
                                 f->await(f->api->login(QStringLiteral("member"), StandinBackend::password("member"))));
    }

    // The dialog goes (a tap outside) while its request runs: the request finishes inside the
    // discarded controller and tells its outcome; no dialog is closed for it.
    void aDialogClosedDuringItsRequestStillTellsTheOutcome_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("code request") << 1 << "Verification code sent. Please check your email.";
        QTest::newRow("password reset") << 2 << "Password reset successful. You can now login.";
    }
    void aDialogClosedDuringItsRequestStillTellsTheOutcome() {
        QFETCH(int, step);
        QFETCH(QString, text);
        // Creating the scope registers a controller, and tryFind picks it up; the QPointer becomes
        // null once that controller is deleted.
        auto scope = std::make_unique<PasswordResetScope>();
        scope->setDialogId(f->views.openDialog(QStringLiteral("ForgotPasswordDialog"), {}, {}));
        QPointer reset = ServiceLocator::instance().tryFind<PasswordResetController>();
        QVERIFY(reset);
        if (step == 2) {
            f->await(reset->initiateReset(kEmail));
            f->views.notices.clear();
        }
        // The next request on the step's path is held back 300 ms, so the scope is destroyed while
        // that request is still running.
        f->backend.delayNext(step == 1 ? kInitiate : kSetPassword, 300);
        if (step == 1)
            reset->startInitiateReset(kEmail);
        else
            reset->startResetPassword(memberCode(), kNewPassword);
        scope.reset();
        QVERIFY(!ServiceLocator::instance().isRegistered<PasswordResetController>());
        // The controller is unregistered but still alive, because its request has not finished.
        QVERIFY(reset);
        QVERIFY(f->runUntil([&] { return !f->views.notices.isEmpty(); }));
        QCOMPARE(onlyNotice().title, QStringLiteral("Success"));
        QCOMPARE(onlyNotice().text, text);
        f->run(milliseconds(1500));
        // Deferred deletes are flushed so that a deleteLater on the controller takes effect before
        // the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(reset.isNull(), "the discarded controller goes once its request has finished");
        QVERIFY(f->views.closedDialogs.isEmpty());
        QCOMPARE(f->views.allDialogsClosed, 0);
    }

    void aDialogClosedDuringTheSecondIsNotClosedAgain() {
        PasswordResetController *reset = atStepTwo();
        reset->startResetPassword(memberCode(), kNewPassword);
        f->settle();
        // Removing the controller inside the one-second window prevents any back step, notice
        // close or dialog close.
        ServiceLocator::instance().remove<PasswordResetController>();
        f->run(milliseconds(1500));
        QCOMPARE(f->views.backSteps, 0);
        QCOMPARE(f->views.noticesClosed, 0);
        QVERIFY(f->views.closedDialogs.isEmpty());
    }

    void resetFailures_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("switchPath");
        QTest::addColumn<QString>("switchBody");
        QTest::addColumn<int>("switchStatus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("passwordSent");
        // The backend rejects the wrong code on the verify path, so set-password is never sent.
        QTest::newRow("wrong code, 400") << QStringLiteral("11111") << QString() << QString() << 0
                                         << QStringLiteral("Invalid verification code.") << 4000 << false;
        // A 202 from the code check counts as an invalid code and shows for 3000 ms instead of
        // 4000.
        QTest::newRow("code check answered 202") << memberCode() << kVerify << QStringLiteral("{}") << 202
                                                 << QStringLiteral("Invalid verification code.") << 3000 << false;
        // A 400 on set-password reads as an invalid code, and the body's message is not shown.
        QTest::newRow("new password refused, 400") << memberCode() << kSetPassword << QStringLiteral(R"({"message":"x"})")
                                                   << 400 << QStringLiteral("Invalid verification code.") << 4000 << true;
        QTest::newRow("new password answered 201") << memberCode() << kSetPassword << QStringLiteral("{}") << 201
                                                   << QStringLiteral("Password reset failed. Unexpected response from server.")
                                                   << 3000 << true;
        // A string message in the failure body is shown as it is.
        QTest::newRow("failure with a message") << memberCode() << kSetPassword
                                                << QStringLiteral(R"({"message":"Reset window closed."})") << 409
                                                << QStringLiteral("Reset window closed.") << 4000 << true;
        // An empty body with a failure status gives the generic text.
        QTest::newRow("failure without a body") << memberCode() << kSetPassword << QString() << 403
                                                << QStringLiteral("Password reset failed") << 4000 << true;
    }
    void resetFailures() {
        QFETCH(QString, code);
        QFETCH(QString, switchPath);
        QFETCH(QString, switchBody);
        QFETCH(int, switchStatus);
        QFETCH(QString, text);
        QFETCH(int, duration);
        QFETCH(bool, passwordSent);
        PasswordResetController *reset = atStepTwo();
        if (!switchPath.isEmpty())
            f->backend.answerRaw(switchPath, switchBody.toUtf8(), switchStatus);
        f->await(reset->resetPassword(code, kNewPassword));
        const Notice &notice = onlyNotice();
        QCOMPARE(notice.title, QStringLiteral("Error"));
        QCOMPARE(notice.text, text);
        QCOMPARE(notice.durationMs, duration);
        QCOMPARE(notice.background, NoticeColors::error);
        // The set-password count shows whether the code check passed.
        QCOMPARE(f->backend.requests(kSetPassword).size(), passwordSent ? 1 : 0);
        QCOMPARE(reset->currentStep(), 2);
        QCOMPARE(reset->email(), kEmail);
        QVERIFY(!reset->isLoading());
        QCOMPARE(f->views.backSteps, 0);
    }

    void resetStateAndToggles() {
        PasswordResetController *reset = atStepTwo();
        reset->toggleNewPasswordVisibility();
        QVERIFY(!reset->obscureNewPassword());
        QVERIFY(reset->obscureConfirmPassword());
        reset->toggleConfirmPasswordVisibility();
        QVERIFY(!reset->obscureConfirmPassword());
        // Trace: both start obscured; the first toggle shows the new password, the next shows the
        // confirm one, and the last two on the new password leave it shown again, so both are
        // visible before resetState.
        reset->toggleNewPasswordVisibility();
        QVERIFY(reset->obscureNewPassword());
        reset->toggleNewPasswordVisibility();

        // A running request: resetting clears the busy flag at once.
        reset->startInitiateReset(kEmail);
        QVERIFY(reset->isLoading());
        reset->resetState();
        QCOMPARE(reset->currentStep(), 1);
        QCOMPARE(reset->email(), QString());
        QVERIFY(reset->obscureNewPassword());
        QVERIFY(reset->obscureConfirmPassword());
        QVERIFY(!reset->isLoading());
        QVERIFY(f->log.contains(QStringLiteral("State before reset - step: 2")));
        QVERIFY(f->log.contains(QStringLiteral("State after reset - step: 1")));
        // Lets the request that is still running finish before cleanup destroys the fixture.
        f->settle();
    }

    void aWholeRunLogsNoCodeOrPassword() {
        const QString wrongCode = QStringLiteral("90817");
        PasswordResetController *reset = atStepTwo();
        // The first attempt uses a wrong code, so it stops at the verify path.
        f->await(reset->resetPassword(wrongCode, QStringLiteral("first-Try-5521")));
        // Four failed answers cover the first try and all three retries, which gives the "(3/3)"
        // log line and a failed second attempt.
        f->backend.failNext(kSetPassword, 500, 4);
        f->await(reset->resetPassword(memberCode(), QStringLiteral("second-Try-7730")));
        f->await(reset->resetPassword(memberCode(), kNewPassword));
        // The third attempt succeeds, and after 1000 ms its delayed close shuts the success
        // notice.
        f->run(milliseconds(1000));
        QCOMPARE(f->views.noticesClosed, 1);
        // The run was logged...
        QVERIFY(f->log.contains(QStringLiteral("❌ [PWD_RESET] Path: /password-reset/v1/verify")));
        QVERIFY(f->log.contains(QStringLiteral("⏳ [API] Retrying request (3/3)")));
        QVERIFY(f->log.contains(QStringLiteral("✅ [PWD_RESET] Password reset complete - dialog closed")));
        // ...but nothing that was sent in it, nor in any notice.
        QString shown;
        for (const Notice &notice : f->views.notices)
            shown += notice.title + notice.text;
        const QString all = f->log.joined() + shown;
        for (const QString &secret : {wrongCode, memberCode(), QStringLiteral("first-Try-5521"),
                                      QStringLiteral("second-Try-7730"), kNewPassword.trimmed()})
            QVERIFY2(!all.contains(secret), qPrintable(QStringLiteral("leaked a secret of %1 characters").arg(secret.size())));
        // Even the name of the password field from the request body must not be written anywhere.
        QVERIFY(!all.contains(QLatin1String("new_password")));
    }
};

QTEST_GUILESS_MAIN(PasswordResetControllerTest)
#include "tst_passwordresetcontroller.moc"
