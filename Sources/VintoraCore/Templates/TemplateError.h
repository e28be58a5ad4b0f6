#pragma once

#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Templates/TemplateReport.h"

#include <QString>
#include <QStringList>

// Why a template is not applied to a site, or why applying it failed. Refusals change nothing; `applyFailed` carries
// the report of what the run did and undid.
class TemplateError : public Error {
public:
    enum class Kind {
        domainUnsafe,
        pathUnsafe,
        pathNotReal,
        databaseHasTables,
        phpVersionUnavailable,
        nginxNotReady,
        databaseNameInvalid,
        databaseNameNeedsPrefix,
        iniOverrideInvalid,
        templateInvalid,
        applyFailed,
        folderNotEmptyForScaffold,
        offloadedSite,
        nginxNeedsPHP,
    };

    static TemplateError domainUnsafe(const QString& name);
    static TemplateError pathUnsafe(const QString& path);
    static TemplateError pathNotReal(const QString& path, const QString& resolved);
    static TemplateError databaseHasTables(const QString& name);
    static TemplateError phpVersionUnavailable(const QString& version);
    static TemplateError nginxNotReady(const QStringList& problems);
    static TemplateError databaseNameInvalid(const QString& name);
    static TemplateError databaseNameNeedsPrefix(const QString& name, const QString& prefix);
    static TemplateError iniOverrideInvalid(const QString& key);
    static TemplateError templateInvalid(const QStringList& problems);
    static TemplateError applyFailed(const QString& message, const TemplateReport& report);
    static TemplateError folderNotEmptyForScaffold();
    static TemplateError offloadedSite();
    static TemplateError nginxNeedsPHP();

    Kind kind() const { return m_kind; }
    // The value the message names (a site, folder, database, version or key), or the message of `applyFailed`.
    const QString& subject() const { return m_subject; }
    // The resolved folder of `pathNotReal`, the prefix of `databaseNameNeedsPrefix`.
    const QString& detail() const { return m_detail; }
    const QStringList& problems() const { return m_problems; }
    // What the run left, for `applyFailed`; empty for every refusal.
    const TemplateReport& report() const { return m_report; }

    bool operator==(const TemplateError& other) const;

private:
    TemplateError(Kind kind, const QString& message, QString subject, QString detail = {}, QStringList problems = {},
                  TemplateReport report = {});

    Kind m_kind;
    QString m_subject;
    QString m_detail;
    QStringList m_problems;
    TemplateReport m_report;
};
