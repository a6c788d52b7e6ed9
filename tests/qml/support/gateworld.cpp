/*
 * Gives the start-up gate a controlled environment. The constructor installs GateWorld as
 * Platform's ApplicationExit, so close and exit requests only set _closeAsked or _exitCode and
 * emit exited. install() clears the locator and waits for the store thread. It then creates a new
 * temporary folder with FixedFolders, a StorageService and a passing FixedVersionCheck.
 * requireUpdate and registerLegal rely on objects that install() registered, so they must follow
 * it.
 */
#include "gateworld.h"

#include "app/core/servicelocator.h"
#include "app/core/storedtime.h"
#include "app/account/legalservice.h"
#include "app/storage/storageservice.h"
#include "app/storage/storethread.h"
#include "app/account/vpndisclosureservice.h"
#include "app/core/appviews.h"
#include "platform/platform.h"
#include "qmltestsetup.h"

#include "support/hanglimit.h"
#include "support/testing.h"

#include <QJsonDocument>
#include <QTest>
#include <QJsonObject>
#include <QQmlEngine>

GateWorld::GateWorld() { Platform::setApplicationExit(this); }

GateWorld *GateWorld::instance() {
    static GateWorld *world = new GateWorld;
    return world;
}

void GateWorld::install() {
    ServiceLocator &locator = ServiceLocator::instance();
    locator.reset();
    // The stores of the last test close before their folder goes.
    awaitTask(StoreThread::run<bool>([] { return true; }));
    // Replacing _root deletes the previous QTemporaryDir, which removes the last test's folder.
    _root = std::make_unique<QTemporaryDir>();
    _folders = std::make_unique<FixedFolders>(_root->path());
    Platform::setFolders(_folders.get());
    _storage = new StorageService;
    awaitTask(_storage->init());
    locator.put<StorageService>(_storage);
    locator.put<VersionCheckService>(new FixedVersionCheck);
    _opener.opened.clear();
    // -1 means no exit code has been recorded. exited is the NOTIFY signal of all three
    // properties, so QML rereads them after the reset.
    _exitCode = -1;
    _closeAsked = false;
    emit exited();
}

void GateWorld::requireUpdate(const QString &updateUrl, const QString &minimumVersionName, const QString &message) {
    // The static_cast holds only for the FixedVersionCheck that install() registered; calling this
    // before install() leaves no such object.
    auto *check = static_cast<FixedVersionCheck *>(ServiceLocator::instance().find<VersionCheckService>());
    check->result = VersionCheckResult(true, message, updateUrl, 12, minimumVersionName);
}

bool GateWorld::disclosureAccepted() const { return awaitTask(VpnDisclosureService::hasAcceptedDisclosure()); }

void GateWorld::replaceRoutesFromCore(const QString &route) { AppViews::current().replaceRouteStack(route); }

void GateWorld::registerLegal(const QString &termsHtml, const QString &privacyHtml, const QString &privacyPlain) {
    // Each cached document is JSON with content, plain_content and version "1.0"; the terms are
    // stored with an empty plain text.
    const auto document = [](const QString &html, const QString &plain) {
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{"content", html}, {"plain_content", plain}, {"version", "1.0"}}).toJson());
    };
    _storage->write(QString::fromLatin1(StorageKeys::cachedTerms), document(termsHtml, QString()));
    _storage->write(QString::fromLatin1(StorageKeys::cachedPrivacy), document(privacyHtml, privacyPlain));
    // Stamping the last fetch with the current clock time is what makes the cache count as fresh.
    _storage->write(QString::fromLatin1(StorageKeys::legalDocsLastFetch), StoredTime::format(Clock::current().now()));
    auto *legal = new LegalService(nullptr, _storage);
    ServiceLocator::instance().put<LegalService>(legal);
    // The cached texts are prepared on the store thread.
    QTest::qWaitFor([legal] { return !legal->isLoading(); }, kHangLimitMs);
}

void GateWorld::closeApplication() {
    // Records the request rather than closing; QML reads it through closeAsked.
    _closeAsked = true;
    emit exited();
}

void GateWorld::exitProcess(int code) {
    _exitCode = code;
    emit exited();
}

HALVO_QML_TEST_SETUP(registerGateWorld) {
    qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "GateWorld", GateWorld::instance());
}
