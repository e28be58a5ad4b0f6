#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: libFuzzer's entry point, its input as bytes or text, and the check of a property,
// which stops the run so that libFuzzer keeps the input that broke it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace FuzzInput {

QByteArray bytes(const uint8_t* data, size_t size);
// The bytes as UTF-8, invalid sequences replaced, the way the readers take a file.
QString text(const uint8_t* data, size_t size);
// The text cut at each line "--", so that one input can stand for several files.
QStringList parts(const QString& text);

// Prints `property` and aborts unless it holds.
void require(bool holds, const char* property);

} // namespace FuzzInput
