// PathLabel: a one-line text for a path that shortens it in the middle to fit, rather than widening its
// window; the whole path is its tooltip. The text is always plain: a file name is never markup. A new
// path repaints the line alone: its size never depends on the text.
#pragma once

#include <QWidget>

class PathLabel : public QWidget {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    // The path as it is shown, shortened to the width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
};
