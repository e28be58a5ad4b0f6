// Certificates as PEM text or DER bytes, and the issuer and serial number that the trust settings are keyed by.
// Whatever the bytes, a certificate that is taken writes out as PEM that reads back to the same bytes.
#include "VintoraCore/Privileged/Certificate.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    Certificate::issuerOf(bytes);
    Certificate::serialNumberOf(bytes);
    for (const auto& certificate : {Certificate::fromDER(bytes), Certificate::fromPEM(QString::fromLatin1(bytes))}) {
        if (!certificate)
            continue;
        FuzzInput::require(Certificate::fromPEM(QString::fromLatin1(certificate->pem())) == certificate,
                           "a certificate reads back from its PEM");
    }
    return 0;
}
