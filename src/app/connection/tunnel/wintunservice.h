#pragma once

#include "platform/libraryloader.h"

#include <QString>
#include <memory>

// The WinTun driver library next to the executable. Loading it proves it can be loaded;
// none of its functions are called (sing-box creates the adapter itself).
class WinTunService {
public:
    static constexpr qint64 minimumDriverSize = 300000;
    static constexpr qint64 maximumDriverSize = 600000;

    ~WinTunService();

    static QString driverPath();

    bool initialize();
    bool verifyDriverIntegrity() const;
    void deleteTunInterface() const;
    void dispose();

    bool isInitialized() const { return _isInitialized; }

private:
    std::unique_ptr<LoadedLibrary> _wintunLibrary;
    bool _isInitialized = false;
};
