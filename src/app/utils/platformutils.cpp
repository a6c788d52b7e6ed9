/*
 * Answers the fixed protocol name the server list is expected to carry.
 */
#include "platformutils.h"

QString PlatformUtils::getExpectedProtocol() { return QStringLiteral("V2Ray"); }
