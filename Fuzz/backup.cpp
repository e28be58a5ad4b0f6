// A backup file of the sites and the configuration. It is refused with an error, or it reads back from its own
// encoding as it was read.
#include "FuzzInput.h"
#include "VintoraCore/Sites/BackupManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BackupData backup;
    try {
        backup = BackupData::fromJson(FuzzInput::bytes(data, size));
    } catch (const Error&) {
        return 0;
    }
    const QByteArray written = backup.toJson();
    const BackupData again = BackupData::fromJson(written);
    FuzzInput::require(again.domains == backup.domains && again.configuration == backup.configuration
                           && again.version == backup.version,
                       "a backup reads back as written");
    FuzzInput::require(again.toJson() == written, "a backup's encoding is stable");
    return 0;
}
