// What an offload leaves behind: the offload.json on the drive, and the records file of the offloaded sites. Each
// decodes to nothing or to a value that its own encoding gives back.
#include "FuzzInput.h"
#include "VintoraCore/Offload/OffloadMetadata.h"

#include <QJsonDocument>

namespace {

void readMetadata(const QJsonObject& object)
{
    const auto metadata = OffloadMetadata::fromJson(object);
    if (!metadata)
        return;
    FuzzInput::require(OffloadMetadata::fromJson(metadata->toJson()) == metadata, "offload.json reads back as written");
    metadata->keepsDatabase(QStringLiteral("0a1b2c3d"), QStringLiteral("shop"));
}

void readRecords(const QJsonObject& object)
{
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const auto record = OffloadRecord::fromJson(entry.value().toObject());
        if (!record)
            continue;
        FuzzInput::require(OffloadRecord::fromJson(record->toJson()) == record, "a record reads back as written");
        record->serverDataDir();
        record->servedPath();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonObject object = QJsonDocument::fromJson(FuzzInput::bytes(data, size)).object();
    readMetadata(object);
    readRecords(object);
    return 0;
}
