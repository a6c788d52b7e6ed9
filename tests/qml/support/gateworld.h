#pragma once

#include "support/fixedversioncheck.h"
#include "platform/applicationexit.h"
#include "platform/knownfolders.h"
#include "support/fakeurlopener.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

class StorageService;

// QML singleton GateWorld (HalvoVPN.Testing): the start-up gate's surroundings in a test —
// a fresh preferences folder, a registered StorageService, the version check's answer, the
// legal texts, and the way out of the program recorded instead of taken.
class GateWorld : public QObject, public ApplicationExit {
    Q_OBJECT
    Q_PROPERTY(int exitCode READ exitCode NOTIFY exited)
    Q_PROPERTY(bool closeAsked READ closeAsked NOTIFY exited)
    Q_PROPERTY(int urlsOpened READ urlsOpened NOTIFY exited)

public:
    static GateWorld *instance();

    // After Harness.reset(): new stores, a passing version check, nothing accepted.
    Q_INVOKABLE void install();
    Q_INVOKABLE void requireUpdate(const QString &updateUrl, const QString &minimumVersionName, const QString &message);
    Q_INVOKABLE bool disclosureAccepted() const;
    // A replacement of the routes as a controller asks for it (a sign-out).
    Q_INVOKABLE void replaceRoutesFromCore(const QString &route);
    // Registers a LegalService whose cache holds these texts (fresh, so nothing is fetched).
    Q_INVOKABLE void registerLegal(const QString &termsHtml, const QString &privacyHtml, const QString &privacyPlain);

    int exitCode() const { return _exitCode; }
    bool closeAsked() const { return _closeAsked; }
    int urlsOpened() const { return int(_opener.opened.size()); }

    void closeApplication() override;
    void exitProcess(int code) override;

signals:
    void exited();

private:
    GateWorld();

    std::unique_ptr<QTemporaryDir> _root;
    std::unique_ptr<FixedFolders> _folders;
    StorageService *_storage = nullptr;
    FakeUrlOpener _opener;
    int _exitCode = -1;
    bool _closeAsked = false;
};
