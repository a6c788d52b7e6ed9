#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// The answer of the start-up version check.
class VersionCheckResult {
    Q_GADGET
    Q_PROPERTY(bool updateRequired READ updateRequired CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString updateUrl READ updateUrl CONSTANT)
    Q_PROPERTY(qint64 minimumVersionCode READ minimumVersionCode CONSTANT)
    Q_PROPERTY(QString minimumVersionName READ minimumVersionName CONSTANT)

public:
    VersionCheckResult() = default;
    VersionCheckResult(bool updateRequired, QString message, QString updateUrl, qint64 minimumVersionCode,
                       QString minimumVersionName);

    // The one result that lets the client go on.
    static const VersionCheckResult &pass();
    // A blocking result from an "update_required" answer; absent fields take their defaults.
    // Throws AppError when a field has the wrong type (the caller fails open).
    static VersionCheckResult updateRequiredFrom(const QJsonObject &answer);

    bool updateRequired() const { return _updateRequired; }
    const QString &message() const { return _message; }
    const QString &updateUrl() const { return _updateUrl; }
    qint64 minimumVersionCode() const { return _minimumVersionCode; }
    const QString &minimumVersionName() const { return _minimumVersionName; }

    bool operator==(const VersionCheckResult &other) const = default;

private:
    bool _updateRequired = false;
    QString _message;
    QString _updateUrl;
    qint64 _minimumVersionCode = 0;
    QString _minimumVersionName;
};

Q_DECLARE_METATYPE(VersionCheckResult)
