/*
 * Screenshot scenes of the sign-in and sign-up tabs and of the forgot-password dialog, each a
 * HALVO_SHOT body run against a local TCP backend. startAccount has the stage keep a SceneWorld,
 * which holds fresh stores and the backend and points BASE_URL at its port. It then registers a
 * storage service and an AuthController on the tab asked for. The helpers find forms and fields by
 * object name in the visual tree, set their text and call their QML methods, leaving the screen in
 * the state to be pictured. The backend answers only the reset-code request, so every other submit
 * stays busy.
 */
#include "app/account/authcontroller.h"
#include "app/core/servicelocator.h"
#include "app/storage/storageservice.h"
#include "app/core/appconstants.h"
#include "shotstage.h"
#include "support/storagefixture.h"
#include "support/testing.h"
#include "support/visualtree.h"

#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>

// The account entry: both tabs (empty, with check messages, busy), the e-mail verification
// dialog and both steps of the forgot-password dialog.

namespace {
// A local backend for the scenes: a code request is answered at once; anything else is held
// without an answer, so a sign-in or registration stays busy while the picture is taken.
class SceneBackend : public QTcpServer {
public:
    // Listens on a local port the system picks. Each accepted socket has its readyRead answered,
    // and every call looks again at all the bytes the socket holds so far.
    SceneBackend() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Loops until nextPendingConnection returns null, taking every connection that is
            // waiting.
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
        });
    }

private:
    static void answer(QTcpSocket *socket) {
        // peek leaves the bytes in the socket, so a request that arrives in pieces is seen whole
        // on a later readyRead.
        const QByteArray request = socket->peek(socket->bytesAvailable());
        // Waits for the blank line that ends the headers. Any request other than the reset-code
        // one is left unread and unanswered, which keeps its caller busy.
        if (!request.contains("\r\n\r\n") || !request.startsWith("POST /password-reset/v1/initiate"))
            return;
        // The request is consumed only once it is answered, so a later readyRead on this socket
        // does not answer it a second time.
        socket->readAll();
        const QByteArray body = R"({"success":true})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
};

// Fresh stores, the local backend and an account controller on them, for one scene.
struct SceneWorld {
    StorageFixture folders;
    SceneBackend backend;
    SceneWorld() {
        // BASE_URL names this backend's port, so the account controller's requests go to it.
        AppConstants::loadFromText("BASE_URL=http://127.0.0.1:" + QByteArray::number(backend.serverPort()) + "\n");
    }
    // Resetting the constants when the world ends keeps the next scene from inheriting this port.
    ~SceneWorld() { AppConstants::resetForTests(); }
};

AuthController *startAccount(ShotStage &stage, int tab = 0) {
    // Kept first, so the store folder and BASE_URL are in place before any service is made.
    stage.keep<SceneWorld>();
    auto *storage = new StorageService;
    // The store finishes init before it goes into the locator and before the AuthController is
    // built.
    awaitTask(storage->init());
    ServiceLocator::instance().put<StorageService>(storage);
    auto *auth = ServiceLocator::instance().put<AuthController>(new AuthController);
    // The scenes use 0 for the sign-in tab and 1 for sign-up.
    auth->switchTab(tab);
    return auth;
}

QQuickItem *find(ShotStage &stage, const char *name) {
    return VisualTree::first(stage.window().rootObject(), QString::fromLatin1(name));
}

// The form on display in the auth screen.
QQuickItem *form(ShotStage &stage) {
    // Lets the screen settle for 50 ms, so formArea holds the form of the tab switched to.
    stage.settle(50);
    return find(stage, "formArea")->property("item").value<QQuickItem *>();
}

QQuickItem *fieldOf(QQuickItem *within, const char *name) { return VisualTree::first(within, QString::fromLatin1(name)); }

void type(QQuickItem *within, const char *field, const QString &text) {
    fieldOf(within, field)->setProperty("text", text);
}

void submit(QQuickItem *item) { QMetaObject::invokeMethod(item, "submit"); }

// The sign-up form with its four fields filled, both consents given, and submitted.
void submitSignup(ShotStage &stage, const QString &user, const QString &email, const QString &password,
                  const QString &confirmation) {
    startAccount(stage, 1);
    stage.root(QStringLiteral("/auth"));
    QQuickItem *signup = form(stage);
    type(signup, "usernameField", user);
    type(signup, "emailField", email);
    type(signup, "passwordField", password);
    type(signup, "confirmPasswordField", confirmation);
    // Gives both consents in one call, with QVariant arguments, the way a QML function takes them.
    QMetaObject::invokeMethod(signup, "setConsent", Q_ARG(QVariant, true), Q_ARG(QVariant, true));
    // Submitted only after all four fields and both consents are set, so the form checks the whole
    // entry.
    submit(signup);
}

// The forgot-password dialog over the sign-in tab.
QQuickItem *openResetDialog(ShotStage &stage) {
    startAccount(stage);
    stage.root(QStringLiteral("/auth"));
    stage.views().openDialog(QStringLiteral("ForgotPasswordDialog"));
    // Lets the dialog appear before it is looked up by object name.
    stage.settle(50);
    return find(stage, "forgotPasswordDialog");
}

// Step 2 just reached, the code-sent notice still on display.
void sendCode(ShotStage &stage, QQuickItem *dialog) {
    // A well-formed address, so the request goes out and the backend's success answer moves the
    // dialog on.
    type(dialog, "resetEmailField", QStringLiteral("mia.member@halvovpn.test"));
    QMetaObject::invokeMethod(dialog, "sendCode");
    // 300 ms lets the answer arrive while the code-sent notice is still shown.
    stage.settle(300);
}

void toStepTwo(ShotStage &stage, QQuickItem *dialog) {
    sendCode(stage, dialog);
    // The code-sent notice has had its moment.
    stage.views().closeNotice();
}
} // namespace

HALVO_SHOT("auth", "login-empty") {
    startAccount(stage);
    stage.root(QStringLiteral("/auth"));
}

HALVO_SHOT("auth", "login-errors") {
    startAccount(stage);
    stage.root(QStringLiteral("/auth"));
    // An empty submit; the scene pictures the messages the form's checks give.
    submit(form(stage));
}

HALVO_SHOT("auth", "login-busy") {
    startAccount(stage);
    stage.root(QStringLiteral("/auth"));
    QQuickItem *login = form(stage);
    type(login, "usernameField", QStringLiteral("member"));
    // Credentials the backend holds without an answer, so the form is pictured busy.
    type(login, "passwordField", QStringLiteral("member-Pa55-41c8"));
    submit(login);
}

HALVO_SHOT("auth", "signup-empty") {
    startAccount(stage, 1);
    stage.root(QStringLiteral("/auth"));
}

HALVO_SHOT("auth", "signup-consent-missing") {
    startAccount(stage, 1);
    stage.root(QStringLiteral("/auth"));
    // Submitted with empty fields and no consents given.
    submit(form(stage));
}

HALVO_SHOT("auth", "signup-errors") {
    // Values meant to fail the form's checks; the confirmation also differs from the password.
    submitSignup(stage, QStringLiteral("ab"), QStringLiteral("ann@example"), QStringLiteral("1234567"),
                 QStringLiteral("123456"));
}

HALVO_SHOT("auth", "signup-busy") {
    // Values meant to pass the checks, so the registration reaches the backend, which holds it and
    // leaves the form busy.
    submitSignup(stage, QStringLiteral("annlee"), QStringLiteral("ann.lee@example.com"), QStringLiteral("ann-Secret-2024"),
                 QStringLiteral("ann-Secret-2024"));
}

HALVO_SHOT("auth", "verification") {
    startAccount(stage);
    stage.root(QStringLiteral("/auth"));
    Notice notice;
    notice.title = QStringLiteral("Success");
    notice.text = QStringLiteral("Account created successfully! Please Verify your email.");
    notice.background = NoticeColors::success;
    notice.durationMs = 4000;
    notice.frame();
    // The notice is shown before the verification dialog, so both are in the picture.
    stage.views().showNotice(notice);
    stage.views().showEmailVerification(QStringLiteral("ann.lee@example.com"));
}

HALVO_SHOT("auth", "reset-step1") {
    openResetDialog(stage);
}

HALVO_SHOT("auth", "reset-step1-errors") {
    QQuickItem *dialog = openResetDialog(stage);
    // An address with nothing after the @, so sendCode shows the dialog's step-one check message.
    type(dialog, "resetEmailField", QStringLiteral("mia.member@"));
    QMetaObject::invokeMethod(dialog, "sendCode");
}

HALVO_SHOT("auth", "reset-step2") {
    QQuickItem *dialog = openResetDialog(stage);
    toStepTwo(stage, dialog);
}

HALVO_SHOT("auth", "reset-code-sent") {
    // Unlike toStepTwo, this leaves the notice open, so it is in the picture.
    sendCode(stage, openResetDialog(stage));
}

HALVO_SHOT("auth", "reset-step2-errors") {
    QQuickItem *dialog = openResetDialog(stage);
    toStepTwo(stage, dialog);
    // A code holding a letter, a short password, and a confirmation that differs only in case.
    type(dialog, "codeField", QStringLiteral("12a4"));
    type(dialog, "newPasswordField", QStringLiteral("short"));
    type(dialog, "confirmNewPasswordField", QStringLiteral("Short"));
    // Running resetPassword on these values brings up the step-two check messages.
    QMetaObject::invokeMethod(dialog, "resetPassword");
}
