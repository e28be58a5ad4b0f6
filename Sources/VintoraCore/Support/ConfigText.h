#pragma once

#include "VintoraCore/Support/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The content of a text file that other programs share with us (the vhosts file, /etc/hosts, Apache's included
// files), together with the encoding it was read in, so that a rewrite keeps that encoding and every byte that the
// edit did not touch.
struct ConfigText {
    enum class Encoding { utf8, latin1 };

    // New content holds a character that the file's encoding cannot store. Nothing was converted.
    class NotEncodable : public Error {
    public:
        explicit NotEncodable(Encoding encoding);

        Encoding encoding() const noexcept { return m_encoding; }

    private:
        Encoding m_encoding;
    };

    QString text;
    Encoding encoding = Encoding::utf8;

    // Reads the file at `path`: as UTF-8 when its bytes are valid UTF-8, else byte for byte as ISO Latin-1, which
    // never fails. A file that does not exist reads as empty UTF-8 text, so that it is created in UTF-8. Throws
    // `Error` for every other failure to read (no permission, a folder, an I/O error).
    static ConfigText read(const QString& path);
    // The same rule for bytes already read.
    static ConfigText decode(const QByteArray& bytes);

    // The bytes of `newText` in this file's encoding, for the caller to write. Throws `NotEncodable` rather than
    // lose or replace a character.
    QByteArray data(const QString& newText) const;

    friend bool operator==(const ConfigText&, const ConfigText&) = default;
};

// The encoding's name as the user reads it: "UTF-8", "Western (ISO Latin 1)".
QString displayName(ConfigText::Encoding encoding);

// The text of a file that is valid UTF-8; nothing when it cannot be read, is a folder, or is in another encoding.
std::optional<QString> readUtf8File(const QString& path);

// `path` with every link and "." or ".." resolved; nothing when it does not exist.
std::optional<QString> realPath(const QString& path);
