#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The one decoding of a vmess share link: "vmess://" followed by the Base64 encoding of a
// UTF-8 JSON object. Each reader takes the payload out of the link in its own way and
// checks the decoded object by its own rules.
namespace VmessLink {

inline const QString scheme = QStringLiteral("vmess://");

bool isShareLink(const QString &text);

// Which step failed: the Base64 layer, or what it carries (UTF-8 JSON object).
enum class Failure { none, base64, content };

struct Decoded {
    QJsonObject object;
    Failure failure = Failure::none;
    QString reason;  // why decoding failed: "Invalid Base64 data", "Invalid UTF-8 text", ...

    bool ok() const { return failure == Failure::none; }
};

// Strict Base64 (padding optional), then strict UTF-8, then a JSON object.
Decoded decodePayload(const QByteArray &base64);

// A server's share link, decoded once: the configuration builder, the kill switch and the
// connection read this record, none decodes the text again.
struct Link {
    QString text;    // the link as the server gives it
    Decoded decoded; // the text trimmed, its first "vmess://" taken out, then decodePayload

    bool isShareLink() const { return VmessLink::isShareLink(text); }
};

Link read(const QString &text);

} // namespace VmessLink
