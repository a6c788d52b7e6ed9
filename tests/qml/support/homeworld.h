#pragma once

#include <QObject>
#include <QVariantMap>
#include <memory>

class HomeScene;

// The home scene (support/homescene.h) for the view tests, as the QML singleton HomeWorld of
// HalvoVPN.Testing, on the harness's manual clock.
class HomeWorld : public QObject {
    Q_OBJECT
    Q_PROPERTY(int connects READ connects NOTIFY changed)

public:
    static HomeWorld *instance();
    ~HomeWorld() override;

    // fetchAtStart false: no server list is fetched until time first runs.
    Q_INVOKABLE void start(const QString &extraEnv = QString(), bool fetchAtStart = true);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void signInAs(const QString &username, const QVariantMap &changes = {});
    Q_INVOKABLE void signInThroughBackend(const QString &username);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void setStatus(int status);
    Q_INVOKABLE void setKillSwitch(bool on);
    Q_INVOKABLE void startFreeSession();
    Q_INVOKABLE void answerDeviceLimit(const QVariantMap &data);
    Q_INVOKABLE void answerActiveConnections(const QVariantList &connections);
    Q_INVOKABLE void run(int ms, int stepMs = 100);
    Q_INVOKABLE void loadNetworkAndServers();
    // The stand-in's next `times` answers for path carry status.
    Q_INVOKABLE void failNext(const QString &path, int status, int times);
    // Requests the stand-in received for path (all, when empty).
    Q_INVOKABLE int requestCount(const QString &path) const;
    // The coins prompt as the access gate opens it.
    Q_INVOKABLE void openCoinsPrompt(int coins);

    int connects() const;

signals:
    void changed();

private:
    HomeWorld() = default;
    HomeScene &scene();
    std::unique_ptr<HomeScene> _scene;
};
