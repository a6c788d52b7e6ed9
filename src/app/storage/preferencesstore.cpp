/*
 * Keeps the preferences as a QVariantMap in memory and as a JSON file on disk that records each
 * value as text along with its kind. open() reads the file on the store thread, then shares one
 * PreferencesStore per path through a registry of weak pointers. setValue and remove change the
 * map at once and schedule at most one queued save per event-loop turn. saveNow encodes a snapshot
 * on the calling thread and posts the write to the store thread. flush waits for posted writes by
 * queuing an empty job behind them, and commit queues its own write and passes on any failure.
 */
#include "preferencesstore.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "storethread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QCoreApplication>
#include <limits>
#include <map>

namespace {

// The file: {"format": 1, "values": {"key": {"kind": "int", "value": "42"}, ...}}.
// Every value is kept as text with its kind, so integers keep all 64 bits and booleans,
// integers and numbers with a fraction never blur into one another.
constexpr int kFormat = 1;

enum class Kind { Text, Integer, Boolean, Real, Unsupported };

Kind kindOf(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QString: return Kind::Text;
    case QMetaType::Bool: return Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Kind::Integer;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values above qint64's maximum, for example 2^63, could not be read back as the
        // "int" kind, so they are refused.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? Kind::Integer : Kind::Unsupported;
    case QMetaType::Double:
    case QMetaType::Float: return Kind::Real;
    default: return Kind::Unsupported;
    }
}

// Unsupported has no entry, so encode depends on setValue having refused such values; at() would
// throw for them.
const std::map<Kind, QString> &kindNames() {
    static const std::map<Kind, QString> names = {{Kind::Text, QStringLiteral("text")},
                                                  {Kind::Integer, QStringLiteral("int")},
                                                  {Kind::Boolean, QStringLiteral("bool")},
                                                  {Kind::Real, QStringLiteral("double")}};
    return names;
}

// The value in the one form the store keeps for its kind.
QVariant normalised(const QVariant &value, Kind kind) {
    switch (kind) {
    // Integers are widened to qint64 and floats to double, so every stored value has a single type
    // per kind.
    case Kind::Integer: return QVariant(value.toLongLong());
    case Kind::Real: return QVariant(value.toDouble());
    default: return value;
    }
}

QByteArray encode(const QVariantMap &values) {
    QJsonObject entries;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const Kind kind = kindOf(it.value());
        // Seventeen significant digits let a double survive the trip through text exactly.
        // Booleans become "true" or "false", and the rest use QVariant's own text, so 42 becomes
        // "42".
        const QString text = kind == Kind::Real ? QString::number(it.value().toDouble(), 'g', 17)
                             : kind == Kind::Boolean ? QString::fromLatin1(it.value().toBool() ? "true" : "false")
                                                     : it.value().toString();
        entries.insert(it.key(), QJsonObject{{QStringLiteral("kind"), kindNames().at(kind)},
                                             {QStringLiteral("value"), text}});
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat}, {QStringLiteral("values"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QVariant> decodeEntry(const QJsonValue &entry) {
    // A missing or non-string "value", an unknown kind, or text that does not parse makes the
    // entry invalid; for example, "12x" of kind "int" sets ok to false.
    const QString kind = entry[QStringLiteral("kind")].toString();
    const QJsonValue raw = entry[QStringLiteral("value")];
    if (!raw.isString())
        return std::nullopt;
    const QString text = raw.toString();
    bool ok = true;
    QVariant value;
    if (kind == QLatin1String("text"))
        value = text;
    else if (kind == QLatin1String("int"))
        value = text.toLongLong(&ok);
    else if (kind == QLatin1String("double"))
        value = text.toDouble(&ok);
    else if (kind == QLatin1String("bool") && (text == QLatin1String("true") || text == QLatin1String("false")))
        value = text == QLatin1String("true");
    else
        ok = false;
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<QVariantMap> decode(const QByteArray &bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue entries = document[QStringLiteral("values")];
    // One invalid entry rejects the whole file, not just its key.
    if (!document.isObject() || document[QStringLiteral("format")].toInt() != kFormat || !entries.isObject())
        return std::nullopt;
    QVariantMap values;
    const QJsonObject object = entries.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto value = decodeEntry(it.value());
        if (!value)
            return std::nullopt;
        values.insert(it.key(), *value);
    }
    return values;
}

struct Loaded {
    QVariantMap values;
    QString keptAside; // where a damaged file was moved, if one was
};

Loaded load(const QString &path) {
    QFile file(path);
    // A missing file is not an error: the store starts empty.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open the preferences file: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    if (auto values = decode(bytes))
        return {*values, {}};
    // Any earlier .corrupt file is removed first, because QFile::rename does not overwrite; only
    // the latest damaged copy is kept.
    const QString aside = path + QStringLiteral(".corrupt");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        throw AppError(QStringLiteral("The preferences file is damaged and cannot be moved aside"));
    return {{}, aside};
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Owner-only, set before the first byte: the server cache holds share links, the servers'
// credentials. (On Windows the file lives in the user's own application-data folder.)
void save(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write(bytes) != bytes.size() ||
        !file.commit())
        throw AppError(file.errorString());
}

// Weak pointers mean the registry never keeps a store alive; an expired entry locks to null and
// adopt replaces it.
std::map<QString, std::weak_ptr<PreferencesStore>> &openStores() {
    static std::map<QString, std::weak_ptr<PreferencesStore>> stores;
    return stores;
}

} // namespace

QString PreferencesStore::fileName() { return QStringLiteral("preferences.json"); }

// Plain functions around the registry: GCC 12 mishandles temporaries in conditions inside
// coroutines.
namespace {
std::shared_ptr<PreferencesStore> openStore(const QString &path) {
    const auto found = openStores().find(path);
    return found == openStores().end() ? nullptr : found->second.lock();
}

std::shared_ptr<PreferencesStore> adopt(const QString &path, const QVariantMap &values) {
    // Another open may have finished while this one read the file: share that store.
    std::shared_ptr<PreferencesStore> store = openStore(path);
    if (!store) {
        store = std::make_shared<PreferencesStore>(path, values);
        openStores()[path] = store;
    }
    return store;
}
} // namespace

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::open() {
    // The path is built on each call from the current app data folder, so the registry is keyed by
    // that full path.
    const QString path = Platform::folders().appDataDir() + QLatin1Char('/') + fileName();
    std::shared_ptr<PreferencesStore> store = openStore(path);
    if (store)
        co_return store;
    // The read, and any move aside of a damaged file, run on the store thread.
    std::function<Loaded()> job = [path] { return load(path); };
    auto task = StoreThread::run<Loaded>(std::move(job));
    const Loaded loaded = co_await std::move(task);
    if (!loaded.keptAside.isEmpty())
        logLine(QStringLiteral("⚠️ [STORAGE] Preferences file was damaged; kept it as %1 and started empty")
                    .arg(loaded.keptAside));
    // adopt checks the registry again, because another open() of the same path may have finished
    // during the read; in that case that store is returned and the values just read are dropped.
    co_return adopt(path, loaded.values);
}

PreferencesStore::PreferencesStore(QString path, QVariantMap values) : _path(std::move(path)), _values(std::move(values)) {}

PreferencesStore::~PreferencesStore() {
    // A change still waiting for its turn is handed to the store thread now.
    if (_saveQueued)
        saveNow();
}

bool PreferencesStore::setValue(const QString &key, const QVariant &value) {
    const Kind kind = kindOf(value);
    if (kind == Kind::Unsupported)
        return false;
    _values.insert(key, normalised(value, kind));
    scheduleSave();
    return true;
}

QVariant PreferencesStore::value(const QString &key, QMetaType requested) const {
    const auto found = _values.constFind(key);
    if (found == _values.cend())
        return {};
    const Kind stored = kindOf(*found);
    // A default QVariant of the requested type maps the QMetaType to a Kind: QMetaType::Int gives
    // Integer, while a list type gives Unsupported.
    const Kind wanted = kindOf(QVariant(requested));
    if (wanted == Kind::Unsupported)
        throw AppError(QStringLiteral("Preferences cannot give a value of type %1").arg(QString::fromLatin1(requested.name())));
    // Only int needs a range check, since every stored integer is a qint64: 3000000000 requested
    // as int throws, while the same value requested as qint64 is returned.
    const bool fits = requested.id() != QMetaType::Int ||
                      (found->toLongLong() >= std::numeric_limits<int>::min() &&
                       found->toLongLong() <= std::numeric_limits<int>::max());
    if (stored != wanted || !fits)
        throw AppError(QStringLiteral("Type error: \"%1\" holds a value of kind %2, not %3")
                           .arg(key, kindNames().at(stored), QString::fromLatin1(requested.name())));
    QVariant converted = *found;
    // The kinds already match here, so the conversion only narrows or keeps the type.
    converted.convert(requested);
    return converted;
}

void PreferencesStore::remove(const QString &key) {
    if (_values.remove(key) > 0)
        scheduleSave();
}

// One save per turn of the event loop, however many changes the turn made. The store
// thread writes the snapshots in order, so the file always ends with the latest values.
void PreferencesStore::scheduleSave() {
    // A later change in the same turn only updates _values, because the queued save encodes
    // whatever the map holds when it runs.
    if (_saveQueued)
        return;
    _saveQueued = true;
    QMetaObject::invokeMethod(
        &_context, [this] {
            if (_saveQueued)
                saveNow();
        },
        Qt::QueuedConnection);
}

void PreferencesStore::saveNow() {
    _saveQueued = false;
    // The map is encoded here on the owning thread, so the store thread receives bytes and never
    // touches _values.
    StoreThread::post([path = _path, bytes = encode(_values)] {
        try {
            save(path, bytes);
        } catch (const std::exception &error) {
            // Not reported to anyone; the previous file stays whole. Logged on the UI thread.
            const QString line = QStringLiteral("❌ [STORAGE] Could not save preferences: ") +
                                 StoreThread::failureMessage(error);
            if (auto *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [line] { logLine(line); }, Qt::QueuedConnection);
        }
    });
}

QCoro::Task<> PreferencesStore::flush() {
    if (_saveQueued)
        saveNow();
    // An empty job queued after every posted save; by the time it finishes, the earlier writes
    // have run. Their failures are only logged, not reported here.
    std::function<bool()> nothing = [] { return true; };
    auto task = StoreThread::run<bool>(std::move(nothing));
    co_await std::move(task);
}

QCoro::Task<> PreferencesStore::commit() {
    // Queued behind any save already handed over, so the file ends with these values.
    _saveQueued = false;
    std::function<bool()> job = [path = _path, bytes = encode(_values)] {
        save(path, bytes);
        return true;
    };
    auto task = StoreThread::run<bool>(std::move(job));
    co_await std::move(task);
}
