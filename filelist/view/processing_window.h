// CProcessing: the small window that shows what a load is scanning and reading, with a moving bar and
// Cancel. It lives as long as the main window and is only shown and hidden; a load that ends within
// half a second never shows it.
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

class CProcessing : public QDialog {
    Q_OBJECT
public:
    explicit CProcessing(QWidget* owner);

    // Empties the progress line and shows the window after 500 ms unless the load has ended by then.
    void beginLoad();
    // Shows the window at once (a drop).
    void showNow();
    void endLoad();
    // The progress line; applied at most every 100 ms, so a fast load does not flood the window system.
    void setProgressLine(const QString& text);
    QString progressLine() const { return m_line; }

signals:
    // Cancel, the close box or Escape.
    void cancelRequested();

protected:
    void reject() override;

private:
    void centreOverOwner();
    void applyLine();

    QLabel* m_label;
    QTimer m_showTimer;
    QTimer m_lineTimer;
    QString m_line;
};
