#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Hands outside web addresses (the checkout, the support channels) to the system's URL
// opener. Only an absolute https address with a host is handed on; anything else is refused.
namespace LinkOpening {

// Opens url in the default browser or the registered application; true when handed on.
using Opener = std::function<bool(const QUrl &url)>;

bool isWebAddress(const QUrl &url);
// False when refused or when the system could not open it.
bool openWebAddress(const QString &address);
// Installs another opener (tests); an empty one restores the system's.
void setOpener(Opener opener);

} // namespace LinkOpening
