#pragma once

#include "VintoraCore/Privileged/Certificate.h"

#include <QByteArray>

// Two small self-signed authorities, for tests that need real certificates.
namespace TestAuthorities {

inline const QByteArray first = R"(-----BEGIN CERTIFICATE-----
MIIBtTCCAVugAwIBAgIUXNKa/7j1blbl//qyPHVW35qB5KgwCgYIKoZIzj0EAwIw
LzEbMBkGA1UEAwwSVmludG9yYSB0ZXN0IGZpcnN0MRAwDgYDVQQKDAdWaW50b3Jh
MCAXDTI2MTIyODIwNDEyOFoYDzIxMjYxMjA0MjA0MTI4WjAvMRswGQYDVQQDDBJW
aW50b3JhIHRlc3QgZmlyc3QxEDAOBgNVBAoMB1ZpbnRvcmEwWTATBgcqhkjOPQIB
BggqhkjOPQMBBwNCAAQi65goioXZpCL89JCB9CEXVZUFa7DD/Jt5dd9EV3xdO65F
3MNU2Xtq6oaLgGjXB2UOWa9hkbyya5lE+67SYmVfo1MwUTAdBgNVHQ4EFgQUhLRv
EUW7DMQy1WWIQZK1n7eBLMQwHwYDVR0jBBgwFoAUhLRvEUW7DMQy1WWIQZK1n7eB
LMQwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiBShzaakTN3rX9f
WTrF0YmRqNZ0kL5DsMFNCZxlRmTfbQIhAJTT4cHbcQzHkK12XvEZNA9wOrBFmOWw
7jeKtITAPKDC
-----END CERTIFICATE-----
)";

// As `openssl x509 -serial -fingerprint -sha1` tells them.
inline const QByteArray firstSerial = QByteArray::fromHex("5CD29AFFB8F56E56E5FFFAB23C7556DF9A81E4A8");
inline const char* const firstDigest = "2C7167D568306454281D66E3A2A5A6FFB7A7C4E0";

inline const QByteArray second = R"(-----BEGIN CERTIFICATE-----
MIIBtzCCAV2gAwIBAgIUXWjcYH3kIPIK1JK+3eedAPs0ZBcwCgYIKoZIzj0EAwIw
MDEcMBoGA1UEAwwTVmludG9yYSB0ZXN0IHNlY29uZDEQMA4GA1UECgwHVmludG9y
YTAgFw0yNjEyMjgyMDQxMjhaGA8yMTI2MTIwNDIwNDEyOFowMDEcMBoGA1UEAwwT
VmludG9yYSB0ZXN0IHNlY29uZDEQMA4GA1UECgwHVmludG9yYTBZMBMGByqGSM49
AgEGCCqGSM49AwEHA0IABB8RtFxBrcYe3dtEj4KYYxPc1QaK53M9MKfsVBjeaQoG
IZhzJkhMvRTAxiQDKs4a7YDcr5ITY5q81PzSL5G4/8ejUzBRMB0GA1UdDgQWBBTo
/ABRvMFJZhaFL+Izvrwc809EVTAfBgNVHSMEGDAWgBTo/ABRvMFJZhaFL+Izvrwc
809EVTAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIQDLnP41HnDU
CzQ+jMW1NO9I4LIZz89RnGvWP4AXqvaXwQIgfWsKKeS5jdDb8lqlT7dSbu+/T5XN
Se8ma2nbatim/u0=
-----END CERTIFICATE-----
)";

inline Certificate certificate(const QByteArray& pem)
{
    return Certificate::fromPEM(QString::fromLatin1(pem)).value();
}

} // namespace TestAuthorities
