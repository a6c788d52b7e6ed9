// Built the way a Windows release is (HALVO_STANDIN_OVERRIDES off): the environment moves
// neither the assets, nor the tools, nor any public lookup host.
#include "app/networkinfo/lookuphosts.h"
#include "platform/knownfolders.h"
#include "platform/standinoverrides.h"
#include "platform/toollocator.h"

#include <QCoreApplication>
#include <QtTest>

// Every override variable is planted first; each test then checks that the assets folder, the
// tools folder and every listed lookup host ignore those variables.
class ShippedBuildTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before any test, so every check sees the variables set. The paths carry "planted" so
    // the tool checks can spot them if they are taken.
    void initTestCase() {
        qputenv("HALVOVPN_ASSETS_DIR", "/tmp/planted-assets");
        qputenv("HALVOVPN_TOOLS_DIR", "/tmp/planted-tools");
        qputenv("HALVOVPN_LOOKUP_BASE", "http://127.0.0.1:1/hosts");
        qputenv("HALVOVPN_LOOKUP_IPIFY", "http://127.0.0.1:1/ipify");
    }

    void theOverridesAreCompiledOut() { QVERIFY(!StandinOverrides::enabled()); }

    void theAssetsAreTheOnesBesideTheExecutable() {
        QCOMPARE(KnownFolders().assetsDir(), QCoreApplication::applicationDirPath() + QStringLiteral("/assets"));
    }

    void theToolsComeFromTheirOwnFolder() {
        QVERIFY(!ToolLocator::toolsDirectory().contains(QLatin1String("planted")));
        QVERIFY(!ToolLocator::toolPath(QStringLiteral("netsh")).contains(QLatin1String("planted")));
    }

    // Only the hosts named in this list are compared, each against its own built-in default.
    void everyLookupHostIsItsDefault() {
        for (auto host : {LookupHosts::Host::IpifyPrimary, LookupHosts::Host::IpifySecondary, LookupHosts::Host::IcanHazIp,
                          LookupHosts::Host::HttpBin, LookupHosts::Host::IfConfig, LookupHosts::Host::IpApi,
                          LookupHosts::Host::IpInfo, LookupHosts::Host::GeoPlugin, LookupHosts::Host::IpApiCo,
                          LookupHosts::Host::Nominatim})
            QCOMPARE(LookupHosts::url(host), LookupHosts::defaultUrl(host));
    }
};

// GUI-less main: it still makes the QCoreApplication that applicationDirPath needs, but no
// windows.
QTEST_GUILESS_MAIN(ShippedBuildTest)
#include "tst_shippedbuild.moc"
