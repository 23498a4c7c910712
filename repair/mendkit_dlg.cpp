#include "repair/mendkit_dlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QColor kInfoColour(0x00, 0x00, 0xFF);
const QColor kFailureColour(0xFF, 0x00, 0x00);
// The blue and red are meant for the log's white page; a dark theme's page gets lighter ones.
const QColor kInfoColourOnDark(0x8A, 0xB4, 0xFF);
const QColor kFailureColourOnDark(0xFF, 0x70, 0x70);

QColor ColourOnPage(const QColor& colour, const QWidget& page) {
    if (page.palette().color(QPalette::Base).lightness() >= 128)
        return colour;
    return colour == kInfoColour ? kInfoColourOnDark : kFailureColourOnDark;
}
const QString kFrame(60, u'*');

} // namespace

CMendkitDlg::CMendkitDlg(const QString& folder, const QString& toolPath, QWidget* parent)
    : QDialog(parent),
      m_folder(QDir(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder).absolutePath()),
      m_toolPath(toolPath.isEmpty() ? m_folder + QStringLiteral("/sonavert-regsvr") : toolPath) {
    setWindowTitle(QStringLiteral("Mendkit"));

    auto* group = new QGroupBox(QStringLiteral("Repair Info"), this);
    m_log = new QPlainTextEdit(group);
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_log);

    m_repairButton = new QPushButton(QStringLiteral("&Repair"), this);
    m_exitButton = new QPushButton(QStringLiteral("E&xit"), this);
    connect(m_repairButton, &QPushButton::clicked, this, &CMendkitDlg::Repair);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_repairButton);
    buttons->addStretch();
    buttons->addWidget(m_exitButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(480, 325);

    appendLine(QStringLiteral("If you fail to execute the program, run this tool to fix it."), kInfoColour);
    appendLine(QStringLiteral("This situation usually occurs when the installation info has been corrupted."),
               kInfoColour);
    appendLine(QStringLiteral("You MUST run the Mendkit in the software installation directory."),
               kInfoColour);
}

const QStringList& CMendkitDlg::componentFiles() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Repair appends each name to the folder as spelt here, so on a case-sensitive file
    // system the case must match too.
    static const QStringList files = {
        QStringLiteral("NCTAudioCompress2.dll"),
        QStringLiteral("NCTAudioDesign2.dll"),
        QStringLiteral("NCTAudioDisplay2.dll"),
        QStringLiteral("NCTAudioFile2.dll"),
        QStringLiteral("NCTAudioCDGrabber2.dll"),
        QStringLiteral("NCTAudioInformation2.dll"),
        QStringLiteral("NCTAudioLibrary2.dll"),
        QStringLiteral("NCTAudioPlayer2.dll"),
        QStringLiteral("NCTAudioRecord2.dll"),
        QStringLiteral("NCTAudioTransform2.dll"),
        QStringLiteral("NCTAudioVisualization2.dll"),
        QStringLiteral("NCTAudioVisualizationEx2.dll"),
        QStringLiteral("NCTDTMFRecognizer2.dll"),
        QStringLiteral("NCTDXTransform2.dll"),
        QStringLiteral("NCTTextToAudio2.dll"),
        QStringLiteral("NCTWavChunksEditor2.dll"),
        QStringLiteral("NCTWMAFile2.dll"),
        QStringLiteral("NCTWMABroadcastService2.dll"),
    };
    return files;
}

void CMendkitDlg::Repair() {
    appendLine(u'\r' + kFrame, kInfoColour);
    for (const QString& name : componentFiles()) {
        const QString path = m_folder + u'/' + name;
        // Only a regular file that really lies in this folder: a link could hand the tool a library
        // from anywhere, and a folder or device named like a component is not one.
        const QFileInfo info(path);
        // isFile() follows links, hence the separate link test. A missing component also fails
        // isFile() and is passed over without a log line.
        if (info.isSymLink() || !info.isFile())
            continue;
        // An argument list, not a command line: no shell ever parses the folder's name.
        if (QProcess::startDetached(m_toolPath, {path, QStringLiteral("/s")}))
            appendLine(name + QStringLiteral(" repaired."), kInfoColour);
        else
            appendLine(QStringLiteral("Fail to repair ") + name + u'.', kFailureColour);
    }
    // appendLine drops the carriage return and splits at the line feed, giving the asterisks and
    // then an empty line before "Done!".
    appendLine(kFrame + QStringLiteral("\r\n"), kInfoColour);
    appendLine(QStringLiteral("Done!"), kInfoColour);
    appendLine(QStringLiteral("If you still can not run the program after the repairation, you need to "
                              "reinstall the software."),
               kInfoColour);
}

void CMendkitDlg::appendLine(const QString& text, const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(ColourOnPage(colour, *m_log));
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    // One block per line: the very first line fills the document's initial empty block, every later
    // one opens a block of its own.
    const QStringList lines = QString(text).remove(u'\r').split(u'\n');
    for (const QString& line : lines) {
        if (m_hasLines)
            cursor.insertBlock();
        m_hasLines = true;
        cursor.setBlockCharFormat(format);
        cursor.insertText(line, format);
    }
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}
