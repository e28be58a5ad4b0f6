#pragma once

#include <QString>

#include <optional>

// The httpd.conf that a test run of Apache (httpd -t, httpd -M) must be given. A file converted for several
// accounts includes the live sites, which only root may read and which another account may have made live; such a
// file is tested through a temporary copy without that include, deleted again when this value goes.
class ApacheTestConfig {
public:
    // Never fails: when the copy cannot be made, the file itself is tested.
    explicit ApacheTestConfig(const QString& confPath);
    ~ApacheTestConfig();
    ApacheTestConfig(ApacheTestConfig&& other) noexcept;
    ApacheTestConfig(const ApacheTestConfig&) = delete;
    ApacheTestConfig& operator=(const ApacheTestConfig&) = delete;
    ApacheTestConfig& operator=(ApacheTestConfig&&) = delete;

    const QString& path() const { return m_path; }
    bool isTemporary() const { return m_temporary; }
    // Hands the temporary copy to the caller, who deletes it after the test; the copy no longer goes with this value.
    QString release();

    // The Homebrew httpd.conf of a program under /opt/homebrew or /usr/local (bin/ or opt/httpd/bin/); a whole
    // command line works, since only its beginning is looked at.
    static std::optional<QString> homebrewConf(const QString& program);

private:
    QString m_path;
    bool m_temporary = false;
};
