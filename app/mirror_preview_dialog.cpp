#include "app/mirror_preview_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

MirrorPreviewDialog::MirrorPreviewDialog(const QString& title,
                                         const std::vector<std::pair<QString, LogSeverity>>& lines,
                                         bool canRun, QWidget* parent)
    : QDialog(parent), m_log(new QPlainTextEdit(this)) {
    setWindowTitle(title);
    m_log->setObjectName(QStringLiteral("mirrorLog"));
    m_log->setAccessibleName(QStringLiteral("What the mirror would do"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Errors and conflicts in the palette's own link colour for visited links, which themes keep
    // readable on light and dark backgrounds alike; everything else in the text colour.
    const QString error = palette().color(QPalette::LinkVisited).name();
    for (const auto& [line, severity] : lines) {
        const QString escaped = line.toHtmlEscaped();
        m_log->appendHtml(severity == LOG_ERROR
                              ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(error, escaped)
                              : escaped);
    }
    // From the first line and the start of each: the sources are what the user reads first.
    m_log->moveCursor(QTextCursor::Start);
    m_log->ensureCursorVisible();
    auto* buttons = new QDialogButtonBox(this);
    if (canRun) {
        QPushButton* run = buttons->addButton(QStringLiteral("&Mirror Now"), QDialogButtonBox::AcceptRole);
        run->setObjectName(QStringLiteral("mirrorNowButton"));
    }
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(QStringLiteral("&Close"));
    close->setDefault(!canRun);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log, 1);
    layout->addWidget(buttons);
    // Wide enough for a path on each side of an arrow, never larger than the screen.
    const QFontMetrics metrics(m_log->font());
    const QSize wanted(metrics.averageCharWidth() * 120, metrics.height() * 26);
    const QSize room = (parent && parent->screen() ? parent->screen() : screen())->availableSize() * 9 / 10;
    resize(wanted.boundedTo(room));
}
