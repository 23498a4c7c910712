// PathLabel: a one-line label for a path that shortens it in the middle to fit, rather than widening its
// window; the whole path is its tooltip. The text is always plain: a file name is never markup.
#pragma once

#include <QLabel>

class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFitted();

    QString m_path;
};
