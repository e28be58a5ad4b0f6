#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The terms of use that the app ships, and the version they declare in their first line that begins "Version ".
struct LicenseAgreement {
    QString text;
    QString version;

    // Nothing when the text declares no version.
    static std::optional<LicenseAgreement> fromText(const QString& text);
    // The terms in the app's resources, "<app>/Contents/Resources/LICENSE"; read once. Nothing when they are
    // missing, not UTF-8 or unversioned, and then nothing needs accepting.
    static const std::optional<LicenseAgreement>& bundled();
    static std::optional<LicenseAgreement> fromFile(const QString& path);
};

// One acceptance: which terms, when, and by which version of the app.
struct LicenseAcceptance {
    QString version;
    QDateTime acceptedAt;
    QString appVersion;

    bool operator==(const LicenseAcceptance&) const = default;
};

// The record of the latest acceptance, ~/.config/vintora/license-agreement.json. Read afresh at every question.
class LicenseAcceptanceStore {
public:
    explicit LicenseAcceptanceStore(QString file);
    static const LicenseAcceptanceStore& shared();

    // Nothing when there is no record or it does not decode.
    std::optional<LicenseAcceptance> acceptance() const;
    // The terms declare another version than the one accepted, or nothing was accepted; never for no terms.
    bool needsAcceptance(const std::optional<LicenseAgreement>& agreement) const;
    // Replaces the record. Throws `Error`, leaving the old record, when it cannot be written.
    void accept(const LicenseAgreement& agreement, const QDateTime& at, const QString& appVersion) const;

private:
    QString m_file;
};
