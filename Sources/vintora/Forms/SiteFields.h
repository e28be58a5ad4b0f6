#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class ElidingLabel;
class SpacedPathCaption;

// The fields the two site forms share: the host name, the aliases (edit only), the folder with its chooser and the
// spaced-path caption, and SSL. It checks nothing; the forms do.
class SiteFields : public QWidget {
    Q_OBJECT

public:
    SiteFields(bool withAliases, QWidget* parent = nullptr);

    QString name() const;
    QString aliases() const;
    QString path() const { return m_path; }
    bool sslEnabled() const;
    void set(const QString& name, const QString& aliases, const QString& path, bool sslEnabled);
    // The message under the alias field; nothing hides it.
    void showProblem(const QString& problem);
    QString problem() const;
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* aliasField() const { return m_aliases; }

signals:
    void changed();

private:
    void setPath(const QString& path);
    void restyle();

    QLineEdit* m_name;
    QLineEdit* m_aliases = nullptr;
    QLabel* m_problem = nullptr;
    ElidingLabel* m_folder;
    SpacedPathCaption* m_caption;
    QCheckBox* m_ssl;
    QString m_path;
};
