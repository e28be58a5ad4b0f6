// XML property lists, as launchctl, diskutil and security print them. A document is refused with an error, or its
// value writes out as a document that reads back to the same writing.
#include "FuzzInput.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray written;
    try {
        written = propertyListXml(readPropertyList(FuzzInput::bytes(data, size)));
    } catch (const Error&) {
        return 0;
    }
    QByteArray again;
    try {
        again = propertyListXml(readPropertyList(written));
    } catch (const Error&) {
        FuzzInput::require(false, "a property list that was written reads back");
    }
    FuzzInput::require(again == written, "a property list reads back as written");
    return 0;
}
