/*
 * Builds the whole dialog in the constructor, from top to bottom: a heading with icon and product
 * text, an etched line, a form with two links, a second line and a row with the OK button. The
 * texts and addresses come from ProductInfo. The widgets have the dialog as parent and are deleted
 * with it; the inner layouts pass to the outer one when they are added.
 */
#include "app/about_dialog.h"

#include "app/main_toolbar.h"
#include "controls/hyperlink/hyperlink.h"
#include "engine/product_info.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFrame* EtchedLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ") + ProductInfo::Name.toString());

    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(QSize(48, 48)));

    auto* product =
        new QLabel(ProductInfo::Name.toString() + QLatin1Char(' ') + ProductInfo::Version.toString(), this);
    QFont productFont = product->font();
    productFont.setBold(true);
    // Scales the font the label starts with, so a 10-point font becomes 12.5 points.
    productFont.setPointSizeF(productFont.pointSizeF() * 1.25);
    product->setFont(productFont);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon);
    // Stretch 1 gives the text the spare width and keeps the icon at its own size.
    top->addWidget(product, 1);

    auto* homepage = new CHyperLink(QString(), this);
    homepage->SetLinkURL(ProductInfo::WebAddress.toString());
    auto* support = new CHyperLink(ProductInfo::SupportMail.toString(), this);
    support->SetLinkURL(QStringLiteral("mailto:") + ProductInfo::SupportMail.toString());

    auto* links = new QFormLayout;
    links->setLabelAlignment(Qt::AlignLeft);
    links->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    links->setHorizontalSpacing(12);
    links->addRow(QStringLiteral("Homepage:"), homepage);
    links->addRow(QStringLiteral("Support:"), support);

    // Left empty: the place for a line of notes beside the button.
    auto* note = new QLabel(QString(), this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The Ok button has the accept role, so a click emits accepted() and ends exec().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    // Even without text the label takes the spare width, which pushes the button to the far edge.
    bottom->addWidget(note, 1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(EtchedLine(this));
    layout->addLayout(links);
    layout->addWidget(EtchedLine(this));
    layout->addLayout(bottom);
    // The box shows fixed content; nothing would gain from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
