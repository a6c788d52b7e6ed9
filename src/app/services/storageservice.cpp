/*
 * Defines StorageService with no store behind it. init resumes at once with the service itself.
 * The write, remove, flush, secure-write and delete calls do nothing. Every read, token read and
 * token check completes empty, nullopt or false. The destructor is defaulted, so each method can
 * be awaited or called without any setup.
 */
#include "storageservice.h"

#include "app/core/apperror.h"

// Placeholder so that callers can build against the interface; the stores follow.
StorageService::StorageService(QObject *parent) : Registrable(parent) {}
StorageService::~StorageService() = default;

QCoro::Task<StorageService *> StorageService::init() { co_return this; }
// Because this returns false, start-up's final verification throws for a registered StorageService
// and logs a verification error.
bool StorageService::isOpen() const { return false; }
void StorageService::write(const QString &, const QVariant &) {}
QVariant StorageService::readAs(const QString &, QMetaType) const { return {}; }
void StorageService::remove(const QString &) {}
QCoro::Task<> StorageService::flush() { co_return; }
QCoro::Task<std::optional<QString>> StorageService::readSecure(const QString &) { co_return std::nullopt; }
QCoro::Task<> StorageService::writeSecure(const QString &, const QString &) { co_return; }
QCoro::Task<> StorageService::deleteSecure(const QString &) { co_return; }
QCoro::Task<std::optional<QString>> StorageService::readUserToken() { co_return std::nullopt; }
QCoro::Task<> StorageService::writeAdminToken(const QString &) { co_return; }
QCoro::Task<std::optional<QString>> StorageService::readAdminToken() { co_return std::nullopt; }
QCoro::Task<> StorageService::deleteAdminToken() { co_return; }
QCoro::Task<bool> StorageService::hasValidAdminToken() { co_return false; }
