#pragma once

#include <QString>
#include <QCoro/QCoroTask>

// Copies the tunnel program and the driver library out of the bundled assets into the
// folder of the executable, where the tunnel starts them (as administrator). A target that
// already holds the bundled content is left alone; one whose content differs (stale or
// planted) is replaced, so that only the shipped program is ever started.
class AssetExtractor {
public:
    AssetExtractor() = delete;

    // Raises "Failed to extract <asset>: <error>" on the first file that fails.
    static QCoro::Task<> extractWindowsComponents();
    // True when both targets exist; false otherwise and on any error.
    static QCoro::Task<bool> verifyExtractedComponents();

    static QString winTunTarget();
    static QString singBoxTarget();
};
