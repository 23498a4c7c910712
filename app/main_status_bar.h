// The main window's status bar: three panes ending at a quarter and at half of its width, the third
// taking the rest. Pane 0 shows the list totals, pane 1 the selection totals, pane 2 the output format.
// In a narrow window (a high scale factor) the first two panes widen to their texts, taking the room
// from the third, and a text that still does not fit ends in an ellipsis.
#pragma once

#include <QStatusBar>
#include <array>

class QLabel;

class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kHeight = 25;

    explicit MainStatusBar(QWidget* parent);

    // Shows a pane's text; its tooltip repeats it when alsoTooltip is set.
    void setPane(int pane, const QString& text, bool alsoTooltip);
    void setPaneTooltip(int pane, const QString& tooltip);
    QString paneText(int pane) const;
    QString paneTooltip(int pane) const;
    QLabel* pane(int index) const { return m_panes[index]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanes();

    std::array<QLabel*, 3> m_panes{};
    // The panes' whole texts; the labels show them shortened where they do not fit.
    std::array<QString, 3> m_texts{};
};
